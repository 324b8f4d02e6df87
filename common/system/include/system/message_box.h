#pragma once
// The one message box of the windowless programs (the server's switches, the logon client).
// Windows shows a real box with no owner window and an OK button; elsewhere the text becomes one
// line on standard error, as these programs have no one else to tell.

#include <string_view>

namespace tessary {

enum class MessageKind { kInformation, kError };

// The line on standard error where no box is shown:
//   kText            `text` as it is;
//   kCaptionAndText  "<caption>:" and then the text's lines (split at carriage returns, empty ones
//                    left out), the first after a blank, the others after " - ".
enum class MessageLine { kText, kCaptionAndText };

// Returns once the user has closed the box (at once where no box is shown). Text and caption are
// UTF-8.
void fnShowMessageBox(std::string_view text, std::string_view caption, MessageKind kind,
                      MessageLine line = MessageLine::kText);

}  // namespace tessary
