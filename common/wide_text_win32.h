#pragma once
// Conversions between our UTF-8 text and the UTF-16 text of the Windows API.

#include <string>
#include <string_view>

namespace tessary {

std::wstring fnWideFromUtf8(std::string_view text);
std::string fnUtf8FromWide(std::wstring_view text);

}  // namespace tessary
