/*
 * Gives the host name, keeping the buffer's last byte zero as terminator.
 */
#include "client/machine_name.h"

#include <unistd.h>

#include <climits>

namespace tessary {

std::string fnGetMachineName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace tessary
