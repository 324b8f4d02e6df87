#pragma once
// The server's plain-text log: one time-stamped line per message, a header when the file is new,
// and the file moved aside (inside its own folder) once it grows beyond a size limit. Only the
// newest kKeptRenamedLogs moved-aside files are kept, so a flood of lines cannot fill the disk.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace tessary {

// What a message does when it equals the one logged just before it.
enum class TLogRepeats {
  kWriteEach,  // written again
  // Counted instead of written while within the fold window (kFoldWindow) of the first of the run,
  // for lines that come in floods (refused requests). The count goes out as one line,
  // "<message> ... repeated N times" (N: the messages not written), before the next different line
  // or the first equal one after the window, which starts a new run.
  kFold,
};

class TArchivoLog {
 public:
  // Default size limit; beyond it the file is renamed and the next message starts a new one.
  static constexpr std::uint64_t kDefaultSizeLimit = 10ull * 1024 * 1024;
  static constexpr std::size_t kKeptRenamedLogs = 10;
  static constexpr std::chrono::seconds kFoldWindow{60};

  // Remembers the path; touches no file.
  explicit TArchivoLog(std::string log_filename, std::uint64_t size_limit = kDefaultSizeLimit,
                       std::chrono::milliseconds fold_window = kFoldWindow);

  // Appends "dd/mm/yy hh:nn:ss - <message>" CR LF, writing the header first when the file is missing,
  // then applies the size rule. Thread-safe: one lock covers the whole sequence. Throws EInOutError
  // when the file cannot be created, opened, written or closed; the message is then lost, and a line
  // written in part is taken back.
  void fnAddToLog(std::string_view message, TLogRepeats repeats = TLogRepeats::kWriteEach);

  // The same for every line of a program whose log is not what it exists for: a log that cannot be
  // written must never change an answer, fail a start or a stop. False when the message was lost.
  // The first loss after a written line (or the first of all) is reported through the failure
  // report, once, until a line is written again.
  bool fnTryAddToLog(std::string_view message, TLogRepeats repeats = TLogRepeats::kWriteEach) noexcept;

  // Where fnTryAddToLog reports that the log cannot be written: by default one line on standard
  // error (which a service manager's journal keeps). Set before the log is shared between threads.
  using FailureReport = std::function<void(const std::string& line)>;
  void fnSetFailureReport(FailureReport report) { failure_report_ = std::move(report); }

  const std::string& FLogFilename() const { return log_filename_; }

 private:
  void fnWriteLine(std::string_view message);
  void fnRemoveOldRenamedLogs() const;

  const std::string log_filename_;
  const std::uint64_t size_limit_;
  const std::chrono::milliseconds fold_window_;
  FailureReport failure_report_;
  std::atomic<bool> failing_{false};  // the last fnTryAddToLog lost its message
  std::mutex mutex_;  // guards the members below and the file

  // The run of equal folded messages being counted.
  std::string last_message_;
  bool last_folds_ = false;
  std::chrono::steady_clock::time_point run_start_;
  std::uint64_t repeats_ = 0;
};

}  // namespace tessary
