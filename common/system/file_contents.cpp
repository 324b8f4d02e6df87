#include "system/file_contents.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#include "system/errors.h"

namespace fs = std::filesystem;

namespace tessary {

fs::path fnPathFromUtf8(std::string_view text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::optional<std::string> fnReadFileIfExists(const std::string& path) {
  const fs::path file = fnPathFromUtf8(path);
  std::error_code error;
  const fs::file_status status = fs::status(file, error);
  if (status.type() == fs::file_type::not_found) return std::nullopt;
  if (error || status.type() == fs::file_type::directory) {
    throw EInOutError("Unable to read " + path);
  }
  std::ifstream in(file, std::ios::binary);
  if (!in.is_open()) throw EInOutError("Unable to read " + path);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw EInOutError("Unable to read " + path);
  return bytes;
}

void fnReplaceFile(const std::string& path, std::string_view bytes) {
  const fs::path target = fnPathFromUtf8(path);
  fs::path temporary = target;
  temporary += ".tmp";
  const auto fail = [&](const std::error_code& reason) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw EInOutError("Unable to write to " + path + ": " + reason.message());
  };

  std::error_code error;
  if (fs::is_directory(target, error)) fail(std::make_error_code(std::errc::is_a_directory));
  {
    errno = 0;
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    // The stream keeps no reason of its own; the C library's errno holds the system's.
    const auto stream_failure = [] { return std::error_code(errno != 0 ? errno : EIO, std::generic_category()); };
    if (!out.is_open()) fail(stream_failure());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (out.fail()) fail(stream_failure());
  }
  const fs::file_status existing = fs::status(target, error);
  if (!error && fs::exists(existing)) {
    fs::permissions(temporary, existing.permissions(), error);
    if (error) fail(error);
  }
  fs::rename(temporary, target, error);
  if (error) fail(error);
}

}  // namespace tessary
