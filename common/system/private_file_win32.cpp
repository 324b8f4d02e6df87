#include <windows.h>
// sddl.h needs the types of windows.h first.
#include <sddl.h>

#include "system/errors.h"
#include "system/private_file.h"
#include "system/wide_text_win32.h"

namespace tessary {
namespace {

// Full access for LocalSystem (the service's account) and the Administrators; "P": nothing
// inherited from the Windows folder, which lets every user read.
constexpr wchar_t kOwnerOnly[] = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)";

[[noreturn]] void fnRaise(const std::string& path, DWORD error) {
  throw EInOutError("Unable to create " + path + ": " + fnSystemErrorText(error));
}

}  // namespace

bool fnCreatePrivateFile(const std::string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kOwnerOnly, SDDL_REVISION_1, &descriptor, nullptr)) {
    fnRaise(path, GetLastError());
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  const HANDLE file = CreateFileW(fnWideFromUtf8(path).c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD error = GetLastError();
  LocalFree(descriptor);
  if (file == INVALID_HANDLE_VALUE) {
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return false;
    fnRaise(path, error);
  }
  CloseHandle(file);
  return true;
}

}  // namespace tessary
