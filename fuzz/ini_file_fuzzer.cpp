// The INI reader and writer on any text, with any section, key and value.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "settings/ini_file.h"
#include "fuzz_check.h"

namespace {

// Plain names and values: letters, digits and inner blanks, which every reader takes as written.
bool IsPlain(std::string_view text) {
  if (text.empty() || text.front() == ' ' || text.back() == ' ') return false;
  for (const char c : text) {
    if (!(c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

}  // namespace

// The input: "<section>\n<key>\n<value>\n<file content>".
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::string_view parts[3];
  for (auto& part : parts) {
    const std::size_t end = rest.find('\n');
    part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  const auto [section, key, value] = parts;

  (void)tessary::fnParseIniInteger(value);
  (void)tessary::fnIniLookup(rest, section, key);
  std::string written;
  try {
    written = tessary::fnIniAssign(rest, section, key, value);
  } catch (const std::invalid_argument&) {
    return 0;  // a name or value that cannot be one INI line
  }
  if (IsPlain(section) && IsPlain(key) && IsPlain(value)) {
    TESSARY_FUZZ_CHECK(tessary::fnIniLookup(written, section, key) == std::string(value));
  }
  return 0;
}
