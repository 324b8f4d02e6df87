/*
 * Carries out the file operations with the wide Win32 calls, converting each UTF-8 path just
 * before use. Failures are read from the thread's last-error value and returned as system_category
 * codes, except in the folder maker, which ignores them. No state is kept between calls.
 */
#include <windows.h>

#include <string>

#include "system/file_system.h"
#include "system/wide_text_win32.h"

namespace tessary {
namespace {

std::error_code LastError() { return std::error_code(static_cast<int>(GetLastError()), std::system_category()); }

// GetLastError has a meaning here only after a failed call, so success must give an empty code
// without reading it.
std::error_code Result(BOOL done) { return done ? std::error_code() : LastError(); }

}  // namespace

PathKind fnPathKind(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(fnWideFromUtf8(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::kFolder : PathKind::kFile;
  }
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::kNone : PathKind::kUnknown;
}

std::FILE* fnOpenFile(const std::string& path, const char* mode) {
  const std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));  // ASCII letters only
  return _wfopen(fnWideFromUtf8(path).c_str(), wide_mode.c_str());
}

std::error_code fnRemoveFile(const std::string& path) {
  if (DeleteFileW(fnWideFromUtf8(path).c_str())) return {};
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
  return std::error_code(static_cast<int>(error), std::system_category());
}

std::error_code fnRenameOver(const std::string& from, const std::string& to) {
  // Without the flag an existing target would make the move fail. Copying is not allowed either,
  // so a move to another volume fails.
  return Result(MoveFileExW(fnWideFromUtf8(from).c_str(), fnWideFromUtf8(to).c_str(), MOVEFILE_REPLACE_EXISTING));
}

// Windows files carry one permission of their own, the read-only attribute; access rights come
// from the folder.
std::error_code fnCopyPermissions(const std::string& from, const std::string& to) {
  const DWORD source = GetFileAttributesW(fnWideFromUtf8(from).c_str());
  if (source == INVALID_FILE_ATTRIBUTES) return LastError();
  const std::wstring target = fnWideFromUtf8(to);
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  // Only the read-only bit comes from the source: a target with 0x21 (archive, read-only) and a
  // source with 0x20 give 0x20.
  const DWORD wanted = (attributes & ~FILE_ATTRIBUTE_READONLY) | (source & FILE_ATTRIBUTE_READONLY);
  return wanted == attributes ? std::error_code() : Result(SetFileAttributesW(target.c_str(), wanted));
}

void fnCreateParentFolders(const std::string& path) {
  const std::wstring wide = fnWideFromUtf8(path);
  // Every prefix that ends before a separator, from the top down; existing ones fail harmlessly.
  for (std::size_t end = wide.find_first_of(L"\\/", 1); end != std::wstring::npos;
       end = wide.find_first_of(L"\\/", end + 1)) {
    // Skips a drive root and the second of two adjoining separators. "C:\logs\a.txt" has
    // separators at 2 and 7: the first follows the colon and is passed over, the second makes
    // "C:\logs". The file name has no separator after it, so no folder is made for it.
    if (wide[end - 1] == L':' || wide[end - 1] == L'\\' || wide[end - 1] == L'/') continue;
    CreateDirectoryW(wide.substr(0, end).c_str(), nullptr);
  }
}

}  // namespace tessary
