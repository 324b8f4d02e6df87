/*
 * Shows the text in a system message box; any icon other than error appears as information.
 */
#include "client/message_box.h"

#include <windows.h>

namespace tessary {

void fnShowMessage(const std::string& text, const std::string& caption, TMessageIcon icon) {
  const UINT iconFlag = icon == TMessageIcon::error ? MB_ICONERROR : MB_ICONINFORMATION;
  MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | iconFlag);
}

}  // namespace tessary
