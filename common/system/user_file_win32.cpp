/*
 * Writes files that only the current user's account is granted access to, with the access list in
 * place from the moment of creation. Both public functions go through WriteNew, which refuses an
 * existing name, flushes the data and deletes its file if writing or flushing fails. Replacing a
 * file writes a temporary neighbour first and then moves it over the target, so the old content
 * stays until the new content is complete.
 */
#include "system/user_file.h"

#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "system/errors.h"
#include "system/wide_text_win32.h"

namespace tessary {
namespace {

[[noreturn]] void Fail(const std::string& path, DWORD error) {
  throw EInOutError("Unable to write to " + path + ": " + fnSystemErrorText(error));
}

// Lets unique_ptr release the descriptor, which the conversion function allocates with LocalAlloc.
struct LocalFreeDeleter {
  void operator()(void* memory) const { LocalFree(memory); }
};

// A protected access list (no rights inherited from the folder) that grants the current user full
// control and nobody else anything.
std::unique_ptr<void, LocalFreeDeleter> OwnerOnlyDescriptor(const std::string& path) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) Fail(path, GetLastError());
  DWORD size = 0;
  // This call is meant to fail: with no buffer it only reports the size needed. If size stays 0,
  // the second call is skipped and the error is raised below.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  const bool read = size != 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
  // Saved before CloseHandle, which may overwrite the thread's last error.
  const DWORD read_error = GetLastError();
  CloseHandle(token);
  if (!read) Fail(path, read_error);
  wchar_t* sid_text = nullptr;
  // The SID pointer leads into the user buffer itself, so that vector must live until the text has
  // been made.
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid_text)) {
    Fail(path, GetLastError());
  }
  const std::wstring sddl = std::wstring(L"D:P(A;;FA;;;") + sid_text + L")";
  LocalFree(sid_text);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    Fail(path, GetLastError());
  }
  return std::unique_ptr<void, LocalFreeDeleter>(descriptor);
}

// Errors name `reported` instead of `path`, so a caller working through a temporary file still
// sees the target's name.
void WriteNew(const std::wstring& path, std::string_view bytes, const std::string& reported) {
  const auto descriptor = OwnerOnlyDescriptor(reported);
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor.get(), FALSE};
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail(reported, GetLastError());
  std::size_t written = 0;
  while (written < bytes.size()) {
    DWORD step = 0;
    // WriteFile takes a 32-bit count, so the data goes out in pieces of at most 1 MiB: 2.5 MiB
    // takes pieces of 1, 1 and 0.5 MiB when each is written whole.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 20));
    if (!WriteFile(file, bytes.data() + written, chunk, &step, nullptr)) {
      const DWORD error = GetLastError();
      // The handle was opened without sharing, so it has to be closed before the file can be
      // deleted.
      CloseHandle(file);
      DeleteFileW(path.c_str());
      Fail(reported, error);
    }
    written += step;
  }
  if (!FlushFileBuffers(file)) {
    const DWORD error = GetLastError();
    CloseHandle(file);
    DeleteFileW(path.c_str());
    Fail(reported, error);
  }
  CloseHandle(file);
}

}  // namespace

void fnWriteUserOnlyFile(const std::string& path, std::string_view bytes) {
  const std::wstring target = fnWideFromUtf8(path);
  // The temporary lies in the target's folder, which keeps the move a rename on one volume; the
  // process id keeps running processes from using the same name.
  const std::wstring temporary = target + L".tmp" + std::to_wstring(GetCurrentProcessId());
  DeleteFileW(temporary.c_str());  // a leftover of a run that died here
  WriteNew(temporary, bytes, path);
  if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    DeleteFileW(temporary.c_str());
    Fail(path, error);
  }
}

void fnCreateUserOnlyFile(const std::string& path, std::string_view bytes) {
  WriteNew(fnWideFromUtf8(path), bytes, path);
}

}  // namespace tessary
