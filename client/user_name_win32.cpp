#include "client/user_name.h"

#include <windows.h>

#include "client/system_message.h"

namespace tessary {

std::string fnReadAccountName() {
  // One character more than declared, so the name always ends in a zero.
  char buffer[254] = {};
  DWORD length = 253;
  if (!GetUserNameA(buffer, &length)) throw EOSError(fnSystemMessage(GetLastError()));
  // The length counts the terminating zero.
  return std::string(buffer, length > 0 ? length - 1 : 0);
}

}  // namespace tessary
