#pragma once
// Conversions between the 8-bit text of the programs and the UTF-16 text of the Windows API, and
// the system's text for an error code.

#include <string>
#include <string_view>

namespace tessary {

// `text` in `code_page` (CP_UTF8, CP_ACP, ...) as UTF-16, decoded as one whole so a character is
// never split; and back. Invalid sequences become U+FFFD one way and the code page's default
// character ("?") the other.
std::wstring fnWideFromText(std::string_view text, unsigned code_page);
std::string fnTextFromWide(std::wstring_view text, unsigned code_page);

std::wstring fnWideFromUtf8(std::string_view text);
std::string fnUtf8FromWide(std::wstring_view text);

// The system's message for an error code (a Win32 error or an HRESULT) in UTF-8, trimmed of the
// line break it ends with; "System error <code>" when the system has none.
std::string fnSystemErrorText(unsigned long code);

}  // namespace tessary
