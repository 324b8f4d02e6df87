/*
 * Turns the raw method and target into the normalised request the handler matches on. The target
 * is cut at its first "?"; the path is decoded and lower-cased, and the query is split into pairs
 * whose values keep their case. Malformed escapes do not raise an error but stay as text.
 */
#include "server/http_request.h"

#include <cstdint>
#include <optional>

#include "common/text_rules.h"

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
    // "4A" gives 4, then 4 * 16 + 10 = 74. Up to eight digits fit the 32-bit value.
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

// U+20AC takes the three-byte branch and becomes E2 82 AC. Surrogates must be filtered out by the
// caller, as they would be written as invalid UTF-8.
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

}  // namespace

// The reference points into this object or to the static empty string, so it must not be used
// after the object is gone. An absent key and an empty value look the same.
const std::string& QueryParameters::fnValue(std::string_view key) const {
  static const std::string kAbsent;
  for (const auto& [piece_key, value] : pairs_) {
    if (fnEqualsIgnoreAsciiCase(piece_key, key)) return value;
  }
  return kAbsent;
}

std::string fnDecodeUrlText(std::string_view text, bool plus_is_blank) {
  std::string bytes;
  bytes.reserve(text.size());
  while (!text.empty()) {
    if (const auto unit = UnicodeEscape(text)) {
      text.remove_prefix(6);
      if (IsHighSurrogate(*unit)) {
        // The high half is already removed, so this looks at what follows it. Anything but a low
        // surrogate stays in the text and is decoded on the next round.
        const auto low = UnicodeEscape(text);
        if (low && IsLowSurrogate(*low)) {
          text.remove_prefix(6);
          // For D83D and DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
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
      // Stored as a raw byte, since one character may span several escapes, as in "%C3%A9".
      // Validity can therefore be judged only once all bytes are together.
      bytes.push_back(static_cast<char>(*byte));
      text.remove_prefix(3);
    } else {
      // An escaped "%2B" goes through the branch above and stays a plus. Only one character is
      // consumed, so "%%41" gives "%A".
      bytes.push_back(plus_is_blank && text[0] == '+' ? ' ' : text[0]);
      text.remove_prefix(1);
    }
  }
  return fnReplaceInvalidUtf8(bytes, kReplacementCharacter);
}

QueryParameters fnParseQuery(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (true) {
    const auto ampersand = query.find('&');
    // Cutting at "&" before decoding lets a value contain an escaped one: "a=1%262" gives "1&2".
    // The "=" is sought after decoding, so "%3D" can also separate key from value.
    const std::string piece = fnDecodeUrlText(query.substr(0, ampersand), /*plus_is_blank=*/true);
    const auto equals = piece.find('=');
    // Repeated keys are all kept, though fnValue returns the first.
    if (equals != std::string::npos) pairs.emplace_back(piece.substr(0, equals), piece.substr(equals + 1));
    if (ampersand == std::string_view::npos) break;
    query.remove_prefix(ampersand + 1);
  }
  return QueryParameters(std::move(pairs));
}

HttpRequest fnParseRequest(std::string_view method, std::string_view target) {
  const auto question_mark = target.find('?');
  HttpRequest request;
  request.method = fnLowerAscii(fnTrim(method));
  // Lower-casing comes after decoding so that escaped capitals are covered too: "%41" becomes "a".
  request.path = fnLowerAscii(fnDecodeUrlText(target.substr(0, question_mark), /*plus_is_blank=*/false));
  if (question_mark != std::string_view::npos) request.parameters = fnParseQuery(target.substr(question_mark + 1));
  return request;
}

}  // namespace tessary
