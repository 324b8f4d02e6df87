#pragma once
// The server's own settings, kept where the platform keeps a service's settings: which addresses
// besides the machine's own may use the administrative endpoints, how many days logon reports are
// kept, which database holds the store, and how administrators and logons prove who they are.
//   Linux:   the INI file $TESSARY_SERVER_CONF, else /etc/tessary/server.conf; section [server],
//            keys admin_allow, logon_report_days, store, admin_auth, admin_group, logon_auth, keytab.
//   Windows: the registry values AdminAllow, LogonReportDays, Store, AdminAuth, AdminGroup and
//            LogonAuth (REG_SZ or REG_MULTI_SZ) under
//            HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\SrvTessarySrv\Parameters; no keytab
//            (the service's own account accepts tickets).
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

// How administrators outside admin_allow prove who they are ("address" or "negotiate"): key
// admin_auth, registry value AdminAuth. Throws as fnReadAdminAllowSetting.
ServerSetting fnReadAdminAuthSetting();

// The directory group of the administrators who sign in with a ticket: key admin_group, registry
// value AdminGroup. Throws as fnReadAdminAllowSetting.
ServerSetting fnReadAdminGroupSetting();

// Whether logons prove who they are ("none" or "negotiate"): key logon_auth, registry value
// LogonAuth. Throws as fnReadAdminAllowSetting.
ServerSetting fnReadLogonAuthSetting();

// The keytab that holds the service's keys (key keytab); always empty on Windows, whose service
// account has its keys. Throws as fnReadAdminAllowSetting.
ServerSetting fnReadKeytabSetting();

// Where the server's directory of users and groups is configured, for a person reading the start
// line: the directory settings file on Linux, the machine's own domain on Windows.
std::string fnDirectorySettingsSource();

}  // namespace tessary
