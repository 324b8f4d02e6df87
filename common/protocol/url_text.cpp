/*
 * Encodes and decodes text for request URLs and builds whole URLs. Decoding turns every escape
 * into raw bytes first and checks them as UTF-8 only once at the end, because one character may be
 * spread over several escapes. The escape readers only look at the start of the text; the decoding
 * loop removes what was used, so a failed match costs nothing.
 */
#include "protocol/url_text.h"

#include <cstdint>
#include <optional>

#include "text/text_rules.h"

namespace tessary {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

std::optional<unsigned> HexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return std::nullopt;
}

// The value of `digits` hexadecimal digits at the start of `text`, if they are all there.
std::optional<std::uint32_t> HexNumber(std::string_view text, std::size_t digits) {
  if (text.size() < digits) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const auto digit = HexDigit(text[i]);
    if (!digit) return std::nullopt;
    // Each digit shifts the earlier ones by four bits: "1F" gives 1 * 16 + 15 = 31.
    value = value * 16 + *digit;
  }
  return value;
}

// A "%XX" escape at the start of `text`: its byte.
std::optional<std::uint32_t> ByteEscape(std::string_view text) {
  if (text.size() < 3 || text[0] != '%') return std::nullopt;
  return HexNumber(text.substr(1), 2);
}

// A "%uXXXX" escape at the start of `text`: its code unit.
std::optional<std::uint32_t> UnicodeEscape(std::string_view text) {
  if (text.size() < 6 || text[0] != '%' || (text[1] != 'u' && text[1] != 'U')) return std::nullopt;
  return HexNumber(text.substr(2), 4);
}

bool IsHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Puts the code point's bits into one to four bytes, six to each byte after the first: U+00E9
// becomes C3 A9. It does not look for surrogates, so the caller must keep lone ones out.
void AppendUtf8(std::uint32_t code_point, std::string& out) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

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
    const auto byte = static_cast<unsigned char>(c);
    if (IsUnreserved(byte)) {
      encoded.push_back(c);
    } else {
      encoded.push_back('%');
      // The high four bits come first: "&" is 0x26 and becomes "%26".
      encoded.push_back(kHexDigits[byte >> 4]);
      encoded.push_back(kHexDigits[byte & 0x0F]);
    }
  }
  return encoded;
}

// Goes through the text once and never decodes its own output, so "%2541" becomes "%41" and not
// "A".
std::string fnDecodeUrlText(std::string_view text, bool plus_is_blank) {
  std::string bytes;
  bytes.reserve(text.size());
  while (!text.empty()) {
    if (const auto unit = UnicodeEscape(text)) {
      text.remove_prefix(6);
      if (IsHighSurrogate(*unit)) {
        // Only looked at here: when the next escape is no low surrogate it stays in the text and
        // is decoded on the next turn.
        const auto low = UnicodeEscape(text);
        if (low && IsLowSurrogate(*low)) {
          text.remove_prefix(6);
          // Each half carries ten bits above 0x10000: for D83D DE00 that is 0x10000 + (0x3D << 10)
          // + 0x200 = 0x1F600.
          AppendUtf8(0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00), bytes);
          continue;
        }
      }
      if (IsHighSurrogate(*unit) || IsLowSurrogate(*unit)) {
        bytes += kReplacementCharacter;
      } else {
        AppendUtf8(*unit, bytes);
      }
    } else if (const auto byte = ByteEscape(text)) {
      // The byte goes in as it is, so "%C3%A9" comes together as one character before the check at
      // the end, and "%2B" stays a "+" even where "+" means a blank.
      bytes.push_back(static_cast<char>(*byte));
      text.remove_prefix(3);
    } else {
      // A "%" without a complete escape also ends here: it is copied alone, and what follows is
      // read afresh.
      bytes.push_back(plus_is_blank && text[0] == '+' ? ' ' : text[0]);
      text.remove_prefix(1);
    }
  }
  return fnReplaceInvalidUtf8(bytes, kReplacementCharacter);
}

// Host and path go in unchanged, so an IPv6 host must already have its brackets, as fnUrlHost
// gives it.
std::string fnRequestUrl(std::string_view host, std::uint16_t port, std::string_view path,
                         std::initializer_list<std::pair<std::string_view, std::string_view>> query) {
  std::string url = "http://" + std::string(host) + ":" + std::to_string(port) + std::string(path);
  char separator = '?';
  for (const auto& [key, value] : query) {
    url.push_back(separator);
    url.append(key);
    url.push_back('=');
    url += fnPercentEncode(value);
    separator = '&';
  }
  return url;
}

}  // namespace tessary
