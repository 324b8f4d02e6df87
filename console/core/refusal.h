#pragma once

#include <string>

namespace tessary {

// A refusal the administrator is shown in a message box with the error icon; the dialog that gave
// it stays open.
struct Refusal {
  std::string caption;
  std::string text;
};

}  // namespace tessary
