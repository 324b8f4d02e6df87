#include "system/archivo_log.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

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

void fnWriteText(std::FILE* file, std::string_view text, const std::string& path) {
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) fnRaiseInOutError("Unable to write to", path);
}

// "netdrivebd.log" becomes "netdrivebd.log_14-12-26 09-30-05.log" in the same folder.
std::filesystem::path fnRenamedPath(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  name.append("_").append(fnFormatNow(kRenamePattern)).append(path.extension().string());
  return path.parent_path() / name;
}

}  // namespace

TArchivoLog::TArchivoLog(std::string log_filename, std::uint64_t size_limit)
    : log_filename_(std::move(log_filename)), size_limit_(size_limit) {}

void TArchivoLog::fnAddToLog(std::string_view message) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const std::filesystem::path path(log_filename_);

  // Made by its owner for its owner only: the log tells who changed what.
  const bool is_new = fnCreatePrivateFile(log_filename_);
  FilePtr file(std::fopen(log_filename_.c_str(), "ab"));
  if (!file) fnRaiseInOutError("Unable to open", log_filename_);
  if (is_new) {
    std::string header;
    header.append(kSeparator).append(kLineEnd);
    header.append("Archivo log creado ").append(fnFormatNow(kLinePattern)).append(kLineEnd);
    header.append(kSeparator).append(kLineEnd);
    header.append(kLineEnd);
    fnWriteText(file.get(), header, log_filename_);
  }
  std::string line = fnFormatNow(kLinePattern);
  line.append(" - ").append(message).append(kLineEnd);
  fnWriteText(file.get(), line, log_filename_);
  if (std::fclose(file.release()) != 0) fnRaiseInOutError("Unable to close", log_filename_);

  // Size rule. A rename that cannot happen (name taken, no right) is tried again after the next
  // message; an existing target is never replaced, so no earlier log is lost.
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size <= size_limit_) return;
  const std::filesystem::path renamed = fnRenamedPath(path);
  if (std::filesystem::exists(renamed, error) || error) return;
  std::filesystem::rename(path, renamed, error);
}

}  // namespace tessary
