#include "client/ansi_text.h"

#include "text/text_rules.h"

namespace tessary {

// The system's text is UTF-8: only invalid sequences change.
std::string fnUtf8ToAnsi(std::string_view utf8) { return fnReplaceInvalidUtf8(utf8, "?"); }

std::string fnAnsiToUtf8(std::string_view ansi) { return std::string(ansi); }

}  // namespace tessary
