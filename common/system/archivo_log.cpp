#include "system/archivo_log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "system/errors.h"
#include "system/local_time.h"
#include "system/private_file.h"

namespace tessary {
namespace {

constexpr std::string_view kSeparator =
    "//----------------------------------------------------------------------------//";
constexpr std::string_view kLineEnd = "\r\n";
constexpr const char* kLinePattern = "%d/%m/%y %H:%M:%S";
constexpr const char* kRenamePattern = "%d-%m-%y %H-%M-%S";

// The current local date and time in a strftime pattern.
std::string fnFormatNow(const char* pattern) {
  const std::tm now = fnLocalTime(std::time(nullptr));
  char text[64];
  const std::size_t length = std::strftime(text, sizeof text, pattern, &now);
  return std::string(text, length);
}

[[noreturn]] void fnRaiseInOutError(std::string_view what, const std::string& path) {
  const std::string reason = std::error_code(errno, std::generic_category()).message();
  throw EInOutError(std::string(what) + " " + path + ": " + reason);
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// "netdrivebd.log" becomes "netdrivebd.log_14-12-26 09-30-05.log" in the same folder.
std::filesystem::path fnRenamedPath(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  name.append("_").append(fnFormatNow(kRenamePattern)).append(path.extension().string());
  return path.parent_path() / name;
}

// Whether `name` is one that fnRenamedPath gives `path`, at any time.
bool fniRenamedName(const std::string& name, const std::filesystem::path& path) {
  const std::string prefix = path.filename().string() + "_";
  const std::string suffix = path.extension().string();
  constexpr std::string_view kStampShape = "00-00-00 00-00-00";
  if (name.size() != prefix.size() + kStampShape.size() + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix)) {
    return false;
  }
  const std::string_view stamp = std::string_view(name).substr(prefix.size(), kStampShape.size());
  for (std::size_t i = 0; i < stamp.size(); ++i) {
    const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
    if (kStampShape[i] == '0' ? !digit : stamp[i] != kStampShape[i]) return false;
  }
  return true;
}

}  // namespace

TArchivoLog::TArchivoLog(std::string log_filename, std::uint64_t size_limit, std::chrono::milliseconds fold_window)
    : log_filename_(std::move(log_filename)), size_limit_(size_limit), fold_window_(fold_window) {}

void TArchivoLog::fnAddToLog(std::string_view message, TLogRepeats repeats) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  const bool folds = repeats == TLogRepeats::kFold;
  if (folds && last_folds_ && message == last_message_ && now - run_start_ < fold_window_) {
    ++repeats_;
    return;
  }
  if (repeats_ > 0) {
    const std::uint64_t count = std::exchange(repeats_, 0);
    fnWriteLine(last_message_ + " ... repeated " + std::to_string(count) + (count == 1 ? " time" : " times"));
  }
  fnWriteLine(message);
  last_message_ = message;
  last_folds_ = folds;
  run_start_ = now;
}

bool TArchivoLog::fnTryAddToLog(std::string_view message, TLogRepeats repeats) noexcept {
  try {
    fnAddToLog(message, repeats);
    failing_ = false;
    return true;
  } catch (const std::exception& error) {
    if (failing_.exchange(true)) return false;
    try {
      const std::string line = std::string("The log cannot be written, its lines are lost until it can: ") + error.what();
      if (failure_report_) {
        failure_report_(line);
      } else {
        std::cerr << line << std::endl;
      }
    } catch (...) {
      // Nowhere left to tell.
    }
    return false;
  } catch (...) {
    return false;
  }
}

void TArchivoLog::fnWriteLine(std::string_view message) {
  const std::filesystem::path path(log_filename_);
  // Made by its owner for its owner only: the log tells who changed what.
  const bool is_new = fnCreatePrivateFile(log_filename_);
  std::error_code unknown;  // a file that cannot be examined fails at the open below
  const std::uintmax_t old_size = is_new ? 0 : std::filesystem::file_size(path, unknown);

  std::string text;
  if (is_new) {
    text.append(kSeparator).append(kLineEnd);
    text.append("Archivo log creado ").append(fnFormatNow(kLinePattern)).append(kLineEnd);
    text.append(kSeparator).append(kLineEnd);
    text.append(kLineEnd);
  }
  text.append(fnFormatNow(kLinePattern)).append(" - ").append(message).append(kLineEnd);

  FilePtr file(std::fopen(log_filename_.c_str(), "ab"));
  if (!file) fnRaiseInOutError("Unable to open", log_filename_);
  const bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
  const bool closed = std::fclose(file.release()) == 0;
  if (!written || !closed) {
    // A full disk takes part of a line: take it back, so the file holds whole lines only (and a
    // header cut short is written whole with the next message).
    const int cause = errno;
    std::error_code ignored;
    if (is_new) {
      std::filesystem::remove(path, ignored);
    } else {
      std::filesystem::resize_file(path, old_size, ignored);
    }
    errno = cause;
    fnRaiseInOutError(written ? "Unable to close" : "Unable to write to", log_filename_);
  }

  // Size rule. A rename that cannot happen (name taken, no right) is tried again after the next
  // message; an existing target is never replaced, so no earlier log is lost.
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size <= size_limit_) return;
  const std::filesystem::path renamed = fnRenamedPath(path);
  if (std::filesystem::exists(renamed, error) || error) return;
  std::filesystem::rename(path, renamed, error);
  if (!error) fnRemoveOldRenamedLogs();
}

// Keeps the newest kKeptRenamedLogs moved-aside files (by their last write) and removes the others.
// What cannot be examined or removed stays; the next rename tries again.
void TArchivoLog::fnRemoveOldRenamedLogs() const {
  const std::filesystem::path path(log_filename_);
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> renamed;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    if (!fniRenamedName(entry->path().filename().string(), path)) continue;
    std::error_code unknown;
    const auto written = std::filesystem::last_write_time(entry->path(), unknown);
    if (!unknown) renamed.emplace_back(written, entry->path());
  }
  if (renamed.size() <= kKeptRenamedLogs) return;
  std::sort(renamed.begin(), renamed.end(), std::greater<>());  // newest first
  for (auto old = renamed.begin() + kKeptRenamedLogs; old != renamed.end(); ++old) {
    std::filesystem::remove(old->second, error);
  }
}

}  // namespace tessary
