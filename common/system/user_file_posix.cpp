#include "system/user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "system/errors.h"

namespace tessary {
namespace {

[[noreturn]] void Fail(const std::string& path, int error) {
  throw EInOutError("Unable to write to " + path + ": " + std::strerror(error));
}

// Writes all of `bytes` to a file made with O_EXCL and mode 0600, and flushes it to disk.
void WriteNew(const std::string& path, std::string_view bytes, const std::string& reported) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) Fail(reported, errno);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t step = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (step < 0 && errno == EINTR) continue;
    if (step < 0) {
      const int error = errno;
      ::close(fd);
      ::unlink(path.c_str());
      Fail(reported, error);
    }
    written += static_cast<std::size_t>(step);
  }
  // The umask may have taken rights away, never added any; make the mode exact all the same.
  if (::fchmod(fd, 0600) != 0 || ::fsync(fd) != 0 || ::close(fd) != 0) {
    const int error = errno;
    ::unlink(path.c_str());
    Fail(reported, error);
  }
}

}  // namespace

void fnWriteUserOnlyFile(const std::string& path, std::string_view bytes) {
  const std::string temporary = path + ".tmp" + std::to_string(::getpid());
  ::unlink(temporary.c_str());  // a leftover of a run that died here
  WriteNew(temporary, bytes, path);
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    Fail(path, error);
  }
}

void fnCreateUserOnlyFile(const std::string& path, std::string_view bytes) { WriteNew(path, bytes, path); }

}  // namespace tessary
