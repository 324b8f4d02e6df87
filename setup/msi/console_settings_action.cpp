// The custom action of tessary-console.msi: the console's settings file is no file of the package
// (the installer would put back its own copy on repair and take the administrator's server away),
// so this writes it; an uninstall leaves it. Deferred: its CustomActionData holds what it needs.
#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include <exception>
#include <string>

#include "settings/configuracion.h"
#include "setup/core/console_settings_file.h"
#include "system/wide_text_win32.h"

namespace {

std::string ActionData(MSIHANDLE install) {
  DWORD length = 0;
  wchar_t none[1] = L"";
  MsiGetPropertyW(install, L"CustomActionData", none, &length);
  std::wstring data(length + 1, L'\0');
  length = static_cast<DWORD>(data.size());
  if (MsiGetPropertyW(install, L"CustomActionData", data.data(), &length) != ERROR_SUCCESS) return {};
  data.resize(length);
  return tessary::fnUtf8FromWide(data);
}

// A line in the installer's log (msiexec /l*v).
void Log(MSIHANDLE install, const std::string& text) {
  PMSIHANDLE record = MsiCreateRecord(1);  // closed when it goes out of scope
  const std::wstring wide = tessary::fnWideFromUtf8(text);
  MsiRecordSetStringW(record, 0, wide.c_str());
  MsiProcessMessage(install, INSTALLMESSAGE_INFO, record);
}

}  // namespace

// CustomActionData: the console's folder (with its separator), "|", the SERVER property.
extern "C" __declspec(dllexport) UINT __stdcall WriteConsoleSettings(MSIHANDLE install) {
  const std::string data = ActionData(install);
  const std::size_t bar = data.find('|');
  if (bar == std::string::npos) {
    Log(install, "WriteConsoleSettings: no folder given");
    return ERROR_INSTALL_FAILURE;
  }
  const std::string path = data.substr(0, bar) + tessary::kConfigFileName;
  try {
    tessary::fnWriteConsoleServer(path, data.substr(bar + 1));
  } catch (const std::exception& error) {
    Log(install, std::string("WriteConsoleSettings: ") + error.what());
    return ERROR_INSTALL_FAILURE;
  }
  return ERROR_SUCCESS;
}

