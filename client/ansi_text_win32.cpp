/*
 * Both conversions pass through wide text, since Windows converts between code pages only by way
 * of UTF-16.
 */
#include "client/ansi_text.h"

#include <windows.h>

#include "system/wide_text_win32.h"

namespace tessary {

std::string fnUtf8ToAnsi(std::string_view utf8) { return fnTextFromWide(fnWideFromUtf8(utf8), CP_ACP); }

std::string fnAnsiToUtf8(std::string_view ansi) { return fnUtf8FromWide(fnWideFromText(ansi, CP_ACP)); }

}  // namespace tessary
