#pragma once
// The server's own settings, kept where the platform keeps a service's settings. There is one so
// far: which addresses besides the machine's own may use the administrative endpoints.
//   Linux:   the INI file $TESSARY_SERVER_CONF, else /etc/tessary/server.conf; section [server],
//            key admin_allow.
//   Windows: the registry value AdminAllow (REG_SZ or REG_MULTI_SZ) under
//            HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\SrvTessarySrv\Parameters.
// Both hold addresses and networks as AdminAllowList::fnAddEntries reads them.

#include <string>

namespace tessary {

struct AdminAllowSetting {
  std::string entries;  // empty when the setting is absent
  std::string source;   // where it was read, for log lines
};

// Reads the setting afresh. Throws std::runtime_error (EInOutError for a file) when it is there but
// cannot be read.
AdminAllowSetting fnReadAdminAllowSetting();

// Where the server's directory of users and groups is configured, for a person reading the start
// line: the directory settings file on Linux, the machine's own domain on Windows.
std::string fnDirectorySettingsSource();

}  // namespace tessary
