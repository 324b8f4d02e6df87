#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "system/errors.h"
#include "system/private_file.h"

namespace tessary {

bool fnCreatePrivateFile(const std::string& path) {
  // O_EXCL: an existing file, or a link put in its place, is never opened or changed.
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (file < 0) {
    if (errno == EEXIST) return false;
    throw EInOutError("Unable to create " + path + ": " + std::error_code(errno, std::generic_category()).message());
  }
  ::close(file);
  return true;
}

}  // namespace tessary
