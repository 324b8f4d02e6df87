#pragma once
// The server's plain-text log: one time-stamped line per message, a header when the file is new,
// and the file moved aside (inside its own folder) once it grows beyond a size limit.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace tessary {

class TArchivoLog {
 public:
  // Default size limit; beyond it the file is renamed and the next message starts a new one.
  static constexpr std::uint64_t kDefaultSizeLimit = 10ull * 1024 * 1024;

  // Remembers the path; touches no file.
  explicit TArchivoLog(std::string log_filename, std::uint64_t size_limit = kDefaultSizeLimit);

  // Appends "dd/mm/yy hh:nn:ss - <message>" CR LF, writing the header first when the file is missing,
  // then applies the size rule. Thread-safe: one lock covers the whole sequence. Throws EInOutError
  // when the file cannot be created, opened, written or closed; the message is then lost.
  void fnAddToLog(std::string_view message);

  const std::string& FLogFilename() const { return log_filename_; }

 private:
  const std::string log_filename_;
  const std::uint64_t size_limit_;
  std::mutex mutex_;
};

}  // namespace tessary
