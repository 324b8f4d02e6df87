#include <iostream>

#include "system/message_box.h"

namespace tessary {

void fnShowMessageBox(std::string_view text, std::string_view /*caption*/, MessageKind /*kind*/) {
  std::cerr << text << std::endl;
}

}  // namespace tessary
