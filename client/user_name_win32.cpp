#include "client/user_name.h"

#include <windows.h>

#include "system/wide_text_win32.h"

namespace tessary {

std::string fnReadAccountName() {
  // One character more than declared, so the name always ends in a zero.
  char buffer[254] = {};
  DWORD length = 253;
  if (!GetUserNameA(buffer, &length)) throw EOSError(fnSystemErrorText(GetLastError()));
  // The length counts the terminating zero.
  return std::string(buffer, length > 0 ? length - 1 : 0);
}

}  // namespace tessary
