/*
 * Trims and compares text and changes its case by fixed byte rules, independent of the locale.
 * Only ASCII letters change, so UTF-8 sequences stay intact.
 */
#include "common/text_rules.h"

#include <algorithm>

namespace tessary {
namespace {

// Compared as unsigned, since a signed char would make the bytes of non-ASCII characters count as
// blanks.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= 32; }
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// Narrows its own view first and copies once at the end; text made up of blanks gives an empty
// string.
std::string fnTrim(std::string_view text) {
  while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
  return std::string(text);
}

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
  // Texts of different length are unequal, and letters outside ASCII must match byte for byte.
  return std::ranges::equal(a, b, [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

}  // namespace tessary
