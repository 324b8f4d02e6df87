/*
 * Writes the message to standard error as one line, leaving out empty parts: "a\r\rb" under "C"
 * gives "C: a - b".
 */
#include "client/message_box.h"

#include <cstdio>

#include "text/split_string.h"

namespace tessary {

void fnShowMessage(const std::string& text, const std::string& caption, TMessageIcon /*icon*/) {
  std::string line = caption + ":";
  const char* separator = " ";
  for (const std::string& textLine : fnSplitString("\r", text, 0)) {
    if (textLine.empty()) continue;
    line += separator + textLine;
    separator = " - ";
  }
  line += '\n';
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace tessary
