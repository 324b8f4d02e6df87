#include "console/core/data_folder.h"

#include <windows.h>
#include <shlobj.h>

#include "system/errors.h"
#include "system/wide_text_win32.h"

namespace tessary {

std::string fnConsoleDataFolder() {
  // The user's local application data is the user's alone (and the administrators'); the backups,
  // which hold passwords, inherit that.
  PWSTR base = nullptr;
  const HRESULT found = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &base);
  if (FAILED(found)) {
    CoTaskMemFree(base);
    throw EInOutError("Unable to find the local application data folder: " +
                      fnSystemErrorText(static_cast<unsigned long>(found)));
  }
  const std::wstring folder = std::wstring(base) + L"\\Tessary\\";
  CoTaskMemFree(base);
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    const DWORD error = GetLastError();
    throw EInOutError("Unable to make the folder " + fnUtf8FromWide(folder) + ": " + fnSystemErrorText(error));
  }
  return fnUtf8FromWide(folder);
}

}  // namespace tessary
