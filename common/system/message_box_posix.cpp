/*
 * Builds the whole message as one line, writes it to standard error and flushes it.
 */
#include "system/message_box.h"

#include <cstdio>
#include <string>

#include "text/split_string.h"

namespace tessary {

void fnShowMessageBox(std::string_view text, std::string_view caption, MessageKind /*kind*/, MessageLine form) {
  std::string line;
  if (form == MessageLine::kText) {
    line = text;
  } else {
    line = std::string(caption) + ":";
    const char* separator = " ";
    // Caption "Setup" with text "Done\r\rRestart" gives "Setup: Done - Restart"; the separator
    // changes only after a non-empty piece.
    for (const std::string& text_line : fnSplitString("\r", text, 0)) {
      if (text_line.empty()) continue;
      line += separator + text_line;
      separator = " - ";
    }
  }
  line += '\n';
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace tessary
