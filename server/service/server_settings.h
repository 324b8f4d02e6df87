#pragma once
// The server's own settings, kept where the platform keeps a service's settings: which addresses
// besides the machine's own may use the administrative endpoints, how many days logon reports are
// kept, and which database holds the store.
//   Linux:   the INI file $TESSARY_SERVER_CONF, else /etc/tessary/server.conf; section [server],
//            keys admin_allow and logon_report_days.
//   Windows: the registry values AdminAllow and LogonReportDays (REG_SZ or REG_MULTI_SZ) under
//            HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\SrvTessarySrv\Parameters.
// admin_allow holds addresses and networks as AdminAllowList::fnAddEntries reads them.

#include <string>

namespace tessary {

struct ServerSetting {
  std::string entries;  // the setting's text; empty when it is absent
  std::string source;   // where it was read, for log lines
};
using AdminAllowSetting = ServerSetting;

// Reads the setting afresh. Throws std::runtime_error (EInOutError for a file) when it is there but
// cannot be read.
AdminAllowSetting fnReadAdminAllowSetting();

// The days logon reports are kept, as text. Throws as fnReadAdminAllowSetting.
ServerSetting fnReadLogonReportDaysSetting();

// Where the store is (store_choice.h): key store, registry value Store. Throws as fnReadAdminAllowSetting.
ServerSetting fnReadStoreSetting();

// Where the server's directory of users and groups is configured, for a person reading the start
// line: the directory settings file on Linux, the machine's own domain on Windows.
std::string fnDirectorySettingsSource();

}  // namespace tessary
