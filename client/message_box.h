#pragma once

#include <string>

namespace tessary {

enum class TMessageIcon { information, error };

// Shows `text` (lines separated by carriage returns) under `caption` and returns once the user has
// seen it. Windows: a message box with no owner window and an OK button, which holds the run until
// it is closed. Linux: one line on standard error, "caption: line - line".
void fnShowMessage(const std::string& text, const std::string& caption, TMessageIcon icon);

}  // namespace tessary
