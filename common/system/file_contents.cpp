#include "system/file_contents.h"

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
  const auto fail = [&]() {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw EInOutError("Unable to write to " + path);
  };

  std::error_code error;
  if (fs::is_directory(target, error)) fail();
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) fail();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (out.fail()) fail();
  }
  const fs::file_status existing = fs::status(target, error);
  if (!error && fs::exists(existing)) {
    fs::permissions(temporary, existing.permissions(), error);
    if (error) fail();
  }
  fs::rename(temporary, target, error);
  if (error) fail();
}

}  // namespace tessary
