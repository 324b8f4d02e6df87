/*
 * Shows the text in a box with an OK button and no owner window; a kind other than kError gets the
 * information icon.
 */
#include "system/message_box.h"

#include <windows.h>

#include "system/wide_text_win32.h"

namespace tessary {

void fnShowMessageBox(std::string_view text, std::string_view caption, MessageKind kind, MessageLine /*line*/) {
  const UINT icon = kind == MessageKind::kError ? MB_ICONERROR : MB_ICONINFORMATION;
  MessageBoxW(nullptr, fnWideFromUtf8(text).c_str(), fnWideFromUtf8(caption).c_str(), MB_OK | icon);
}

}  // namespace tessary
