/*
 * Encodes a text byte by byte for a URL query, so a multi-byte UTF-8 character comes out as one
 * %XX group per byte.
 */
#include "client/percent_encoding.h"

namespace tessary {
namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::string fnPercentEncode(std::string_view value) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(value.size());
  for (const char c : value) {
    // Where char is signed, a byte such as 0xC3 is negative and would index outside the digit
    // table.
    const auto byte = static_cast<unsigned char>(c);
    if (IsUnreserved(byte)) {
      encoded.push_back(c);
    } else {
      encoded.push_back('%');
      // The high four bits give the first digit, the low four the second: a blank, 0x20, becomes
      // %20.
      encoded.push_back(kHexDigits[byte >> 4]);
      encoded.push_back(kHexDigits[byte & 0x0F]);
    }
  }
  return encoded;
}

}  // namespace tessary
