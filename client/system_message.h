#pragma once

#include <cstdint>
#include <string>

namespace tessary {

// Windows' own text for the system error `code` (FormatMessageA), without the line break at its end.
std::string fnSystemMessage(std::uint32_t code);

}  // namespace tessary
