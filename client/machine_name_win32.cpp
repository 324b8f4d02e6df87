/*
 * Gives the computer name; the call changes length from buffer size to name length.
 */
#include "client/machine_name.h"

#include <windows.h>

namespace tessary {

std::string fnGetMachineName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD length = sizeof name;
  if (!GetComputerNameA(name, &length)) return {};
  return std::string(name, length);
}

}  // namespace tessary
