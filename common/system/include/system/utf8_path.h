#pragma once
// std::filesystem paths from the programs' UTF-8 text. Apart from the file helpers, so a program
// that needs no std::filesystem does not link it.

#include <filesystem>
#include <string_view>

namespace tessary {

// The path named by UTF-8 `text` (on Windows the wide path, not the ANSI code page's reading).
std::filesystem::path fnPathFromUtf8(std::string_view text);

}  // namespace tessary
