/*
 * Goes through u8string so that the bytes are read as UTF-8, whatever the platform's narrow
 * encoding is.
 */
#include "system/utf8_path.h"

#include <string>

namespace tessary {

std::filesystem::path fnPathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace tessary
