#include "setup/core/setup_platform.h"

#include <windows.h>

#include <cstdlib>

#include "system/wide_text_win32.h"
#include "system/windows_dir.h"

namespace tessary {

SetupPlaces fnSetupPlaces() {
  // The variable's value as UTF-8 text, as every path of the setup is.
  const wchar_t* program_files = _wgetenv(L"PROGRAMFILES");
  std::string folder = program_files != nullptr ? fnUtf8FromWide(program_files) : "";
  if (folder.empty() || folder.back() != '\\') folder.push_back('\\');
  return {folder, fnGetWindowsDir()};
}

char fnFolderSeparator() { return '\\'; }

std::string fnProgramFileName(std::string_view base) { return std::string(base) + ".exe"; }

void fnMakeProgramRunnable(const std::string& /*path*/) {}

std::string fnAdministratorRightsHint() {
  SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  BOOL member = FALSE;
  if (AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                               &administrators)) {
    // Membership of the token in use: an administrator's token that is not elevated does not count.
    if (!CheckTokenMembership(nullptr, administrators, &member)) member = FALSE;
    FreeSid(administrators);
  }
  return member ? "" : "this program need administrator rights: run it as administrator";
}

}  // namespace tessary
