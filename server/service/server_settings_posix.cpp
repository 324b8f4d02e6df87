/*
 * Supplies each server setting on Linux from one INI file, through a single helper that the public
 * readers call with their key. Nothing is cached here: each call works out the path and builds a
 * new TIniFile, and the returned source names file, section and key for log lines.
 */
#include <cstdlib>
#include <string>

#include "directory/directory_settings.h"
#include "settings/ini_file.h"
#include "server/service/server_settings.h"

namespace tessary {

namespace {

// The key `key` of section [server] of the settings file; empty when it is absent.
ServerSetting fnReadServerKey(const std::string& key) {
  const char* overridden = std::getenv("TESSARY_SERVER_CONF");
  // A variable that is set but empty counts as unset, so the default path still applies.
  const std::string path = overridden != nullptr && *overridden != '\0' ? overridden : "/etc/tessary/server.conf";
  const TIniFile settings(path);
  return {settings.ReadString("server", key, ""), path + " [server] " + key};
}

}  // namespace

AdminAllowSetting fnReadAdminAllowSetting() { return fnReadServerKey("admin_allow"); }

ServerSetting fnReadLogonReportDaysSetting() { return fnReadServerKey("logon_report_days"); }

ServerSetting fnReadStoreSetting() { return fnReadServerKey("store"); }

ServerSetting fnReadAdminAuthSetting() { return fnReadServerKey("admin_auth"); }

ServerSetting fnReadAdminGroupSetting() { return fnReadServerKey("admin_group"); }

ServerSetting fnReadLogonAuthSetting() { return fnReadServerKey("logon_auth"); }

ServerSetting fnReadKeytabSetting() { return fnReadServerKey("keytab"); }

std::string fnDirectorySettingsSource() { return fnDirectorySettingsPath(); }

}  // namespace tessary
