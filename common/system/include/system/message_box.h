#pragma once
// The programs' message boxes. Windows shows a real box; elsewhere the text becomes one line on
// standard error, as the programs without a window have no one else to tell.

#include <string_view>

namespace tessary {

enum class MessageKind { kInformation, kError };

// Returns once the user has closed the box (at once where no box is shown).
void fnShowMessageBox(std::string_view text, std::string_view caption, MessageKind kind);

}  // namespace tessary
