#pragma once
// Conversions between our UTF-8 text and the UTF-16 text of the Windows API.

#include <string>
#include <string_view>

namespace tessary {

std::wstring fnWideFromUtf8(std::string_view text);
std::string fnUtf8FromWide(std::wstring_view text);

// The system's message for an error code (a Win32 error or an HRESULT) in UTF-8, without the line
// break it ends with; "System error <code>" when the system has none.
std::string fnSystemErrorText(unsigned long code);

}  // namespace tessary
