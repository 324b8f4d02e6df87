/*
 * Fetches the system's text for an error code, with a numbered text as the fallback when there is
 * none.
 */
#include "client/system_message.h"

#include <windows.h>

#include "text/text_rules.h"

namespace tessary {

std::string fnSystemMessage(std::uint32_t code) {
  char* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call stores the address of its own buffer in `text`,
  // hence the cast; LocalFree must release it.
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return "System error " + std::to_string(code);
  std::string message = fnTrim(std::string_view(text, length));
  LocalFree(text);
  return message;
}

}  // namespace tessary
