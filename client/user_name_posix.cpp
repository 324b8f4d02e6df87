/*
 * Looks up the effective user in the password database, with a buffer that grows until the entry
 * fits.
 */
#include "client/user_name.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tessary {

std::string fnReadAccountName() {
  const uid_t user = geteuid();
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no suggestion. The size is a first guess, doubled on ERANGE:
  // 4096, then 8192.
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
  passwd entry{};
  passwd* found = nullptr;
  int error = 0;
  while ((error = getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found)) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (error != 0) throw EOSError(std::strerror(error));
  // A missing entry is not an error to getpwuid_r: it returns 0 and leaves `found` null.
  if (found == nullptr) throw EOSError("No password entry for user id " + std::to_string(user));
  // The name lies in `buffer`, so it is copied into the result before the buffer goes.
  return found->pw_name;
}

}  // namespace tessary
