#pragma once
// The text rules every program shares: trimming removes leading and trailing characters whose code
// is 32 or less; case changes touch the ASCII letters only.

#include <string>
#include <string_view>

namespace tessary {

std::string fnTrim(std::string_view text);
// The same without a copy: a view into `text`.
std::string_view fnTrimView(std::string_view text);
std::string fnLowerAscii(std::string_view text);
std::string fnUpperAscii(std::string_view text);
bool fnEqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

// `text` with every byte that does not begin a well-formed UTF-8 sequence (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF) replaced by `replacement`.
std::string fnReplaceInvalidUtf8(std::string_view text, std::string_view replacement);

}  // namespace tessary
