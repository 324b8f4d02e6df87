#include <cstdlib>
#include <string>

#include "directory/directory_settings.h"
#include "settings/ini_file.h"
#include "server/service/server_settings.h"

namespace tessary {

AdminAllowSetting fnReadAdminAllowSetting() {
  const char* overridden = std::getenv("TESSARY_SERVER_CONF");
  const std::string path = overridden != nullptr && *overridden != '\0' ? overridden : "/etc/tessary/server.conf";
  const TIniFile settings(path);
  return {settings.ReadString("server", "admin_allow", ""), path + " [server] admin_allow"};
}

std::string fnDirectorySettingsSource() { return fnDirectorySettingsPath(); }

}  // namespace tessary
