#include "console/core/help_topics.h"

#include <algorithm>
#include <cstdint>

namespace tessary {
namespace {

// The little-endian 32-bit word at `offset`.
std::uint32_t fnWordAt(std::string_view bytes, std::size_t offset) {
  std::uint32_t word = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    word |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
  }
  return word;
}

// A name that can only mean a file inside the help: no scheme, no climbing out.
bool fnIsInsideName(std::string_view name) {
  if (name.empty() || name.find(':') != std::string_view::npos || name.find('\\') != std::string_view::npos) {
    return false;
  }
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t slash = std::min(name.find('/', start), name.size());
    if (name.substr(start, slash - start) == "..") return false;
    start = slash + 1;
  }
  return true;
}

}  // namespace

std::optional<std::string> fnHelpContextTopic(std::string_view ivb, std::string_view strings, int context) {
  if (ivb.size() < 4) return std::nullopt;
  // The table's own size word; a file cut short is read as far as it goes.
  const std::size_t end = std::min<std::size_t>(ivb.size(), 4 + std::size_t{fnWordAt(ivb, 0)});
  for (std::size_t entry = 4; entry + 8 <= end; entry += 8) {
    if (fnWordAt(ivb, entry) != static_cast<std::uint32_t>(context)) continue;
    const std::size_t offset = fnWordAt(ivb, entry + 4);
    if (offset >= strings.size()) return std::nullopt;
    const std::size_t nul = strings.find('\0', offset);
    if (nul == std::string_view::npos) return std::nullopt;
    std::string_view name = strings.substr(offset, nul - offset);
    if (name.starts_with('/')) name.remove_prefix(1);
    if (!fnIsInsideName(name)) return std::nullopt;
    return std::string(name);
  }
  return std::nullopt;
}

}  // namespace tessary
