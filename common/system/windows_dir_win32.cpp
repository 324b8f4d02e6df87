#include <windows.h>

#include "system/errors.h"
#include "system/wide_text_win32.h"
#include "system/windows_dir.h"

namespace tessary {

std::string fnGetWindowsDir() {
  wchar_t buffer[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH);
  // A length beyond the buffer is the size the folder would need: too long to be used here.
  if (length == 0 || length >= MAX_PATH) throw EInOutError("The Windows folder cannot be read");
  std::string dir = fnUtf8FromWide(std::wstring_view(buffer, length));
  if (dir.back() != '\\') dir.push_back('\\');
  return dir;
}

}  // namespace tessary
