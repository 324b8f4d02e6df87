#include <windows.h>

#include <stdexcept>
#include <string>

#include "system/wide_text_win32.h"
#include "server/service/server_settings.h"
#include "server/service/service_host.h"

namespace tessary {
namespace {

// The service's own key, where the Service Control Manager keeps its registration.
std::string fnParametersKey() {
  return "SYSTEM\\CurrentControlSet\\Services\\" + std::string(kServiceName) + "\\Parameters";
}
std::string fnSource(const std::string& name) { return "HKEY_LOCAL_MACHINE\\" + fnParametersKey() + "\\" + name; }

[[noreturn]] void fnRaise(const std::string& name, LSTATUS status) {
  throw std::runtime_error("Unable to read " + fnSource(name) + ": " + fnSystemErrorText(static_cast<unsigned long>(status)));
}

// The text of the value `name` (REG_SZ, or REG_MULTI_SZ with its strings joined by blanks) of the
// service's key; empty when it is absent.
AdminAllowSetting fnReadParameter(const std::string& name) {
  constexpr DWORD kTypes = RRF_RT_REG_SZ | RRF_RT_REG_MULTI_SZ;
  const std::wstring key = fnWideFromUtf8(fnParametersKey());
  const std::wstring value_name = fnWideFromUtf8(name);
  DWORD size = 0;
  LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), value_name.c_str(), kTypes, nullptr, nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND) return {"", fnSource(name)};
  if (status != ERROR_SUCCESS) fnRaise(name, status);
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  status = RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), value_name.c_str(), kTypes, nullptr, value.data(), &size);
  if (status != ERROR_SUCCESS) fnRaise(name, status);
  value.resize(size / sizeof(wchar_t));
  // The size counts the closing NULs; the strings of a REG_MULTI_SZ value are separated by NULs.
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  for (wchar_t& c : value) {
    if (c == L'\0') c = L' ';
  }
  return {fnUtf8FromWide(value), fnSource(name)};
}

}  // namespace

AdminAllowSetting fnReadAdminAllowSetting() { return fnReadParameter("AdminAllow"); }

ServerSetting fnReadLogonReportDaysSetting() { return fnReadParameter("LogonReportDays"); }

ServerSetting fnReadStoreSetting() { return fnReadParameter("Store"); }

ServerSetting fnReadAdminAuthSetting() { return fnReadParameter("AdminAuth"); }

ServerSetting fnReadAdminGroupSetting() { return fnReadParameter("AdminGroup"); }

ServerSetting fnReadLogonAuthSetting() { return fnReadParameter("LogonAuth"); }

ServerSetting fnReadKeytabSetting() { return {"", "the service's account"}; }

std::string fnDirectorySettingsSource() { return "the machine's domain (ADSI)"; }

}  // namespace tessary
