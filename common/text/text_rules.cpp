/*
 * Trims, changes case and compares without regard to locale, and repairs text that is not valid
 * UTF-8. The ASCII helpers work byte by byte and leave bytes of 0x80 and above alone, so
 * multi-byte characters pass through whole. The repair walks the text sequence by sequence, with
 * one helper judging the bytes at the front.
 */
#include "text/text_rules.h"

#include <algorithm>

namespace tessary {
namespace {

// Without the cast, bytes of 0x80 and above would be negative where char is signed, and would be
// trimmed as blanks.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= 32; }
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Length of the well-formed UTF-8 sequence at the start of `text`, or 0 when it is not one.
std::size_t WellFormedSequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Reads the first byte unchecked, so the text must not be empty; the caller's loop condition
  // sees to that.
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;

  std::size_t length = 0;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  // C0 and C1 are left out because they could only begin overlong forms. Continuation bytes and
  // leads above F4 end in the last branch.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_low = 0xA0;   // overlong
    if (lead == 0xED) second_high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_low = 0x90;   // overlong
    if (lead == 0xF4) second_high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  // Only the second byte has a range that depends on the lead: ED A0 80 would be the surrogate
  // U+D800, so after ED the limit is 9F.
  if (byte(1) < second_low || byte(1) > second_high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

// The result points into the caller's characters and is valid only as long as they are.
std::string_view fnTrimView(std::string_view text) {
  while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
  return text;
}

std::string fnTrim(std::string_view text) { return std::string(fnTrimView(text)); }

std::string fnLowerAscii(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), LowerAscii);
  return result;
}

std::string fnUpperAscii(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), UpperAscii);
  return result;
}

bool fnEqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

std::string fnReplaceInvalidUtf8(std::string_view text, std::string_view replacement) {
  std::string result;
  result.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = WellFormedSequenceLength(text);
    if (length == 0) {
      result.append(replacement);
      // Skips one byte only, so a valid character right after a broken sequence survives: E2 82 41
      // becomes two replacements and "A".
      text.remove_prefix(1);
    } else {
      result.append(text.substr(0, length));
      text.remove_prefix(length);
    }
  }
  return result;
}

}  // namespace tessary
