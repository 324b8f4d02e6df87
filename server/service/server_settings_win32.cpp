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
constexpr wchar_t kValueName[] = L"AdminAllow";
std::string fnSource() { return "HKEY_LOCAL_MACHINE\\" + fnParametersKey() + "\\AdminAllow"; }

[[noreturn]] void fnRaise(LSTATUS status) {
  throw std::runtime_error("Unable to read " + fnSource() + ": " + fnSystemErrorText(static_cast<unsigned long>(status)));
}

}  // namespace

AdminAllowSetting fnReadAdminAllowSetting() {
  constexpr DWORD kTypes = RRF_RT_REG_SZ | RRF_RT_REG_MULTI_SZ;
  const std::wstring key = fnWideFromUtf8(fnParametersKey());
  DWORD size = 0;
  LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), kValueName, kTypes, nullptr, nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND) return {"", fnSource()};
  if (status != ERROR_SUCCESS) fnRaise(status);
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  status = RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), kValueName, kTypes, nullptr, value.data(), &size);
  if (status != ERROR_SUCCESS) fnRaise(status);
  value.resize(size / sizeof(wchar_t));
  // The size counts the closing NULs; the strings of a REG_MULTI_SZ value are separated by NULs.
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  for (wchar_t& c : value) {
    if (c == L'\0') c = L' ';
  }
  return {fnUtf8FromWide(value), fnSource()};
}

std::string fnDirectorySettingsSource() { return "the machine's domain (ADSI)"; }

}  // namespace tessary
