/*
 * Delivers embedded resources, found through fnFindResource, either as text with uniform line
 * endings or as a file on disk.
 */
#include "settings/resources.h"

#include "system/errors.h"
#include "system/file_contents.h"

namespace tessary {

std::string fnLoadResourceText(std::string_view name) {
  const auto bytes = fnFindResource(name, kRawDataType);
  if (!bytes) return {};
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());

  // Lines end at LF, CR LF or a lone CR; each comes back ended by CR LF.
  std::string joined;
  // Leaves room for one added byte in 16, as LF grows to CR LF; a low guess costs only a
  // reallocation.
  joined.reserve(text.size() + text.size() / 16);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      joined.append(text.substr(pos)).append("\r\n");
      break;
    }
    joined.append(text.substr(pos, end - pos)).append("\r\n");
    pos = end + 1;
    // Skips the LF of a CR LF pair, which would otherwise count as an extra empty line. "a\n\nb"
    // keeps its empty line.
    if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
  }
  return joined;
}

void fnSaveResourceToFile(std::string_view name, std::string_view type, const std::string& path) {
  const auto bytes = fnFindResource(name, type);
  if (!bytes) {
    throw EInOutError("Resource \"" + std::string(name) + "\" of type \"" + std::string(type) + "\" not found");
  }
  fnReplaceFile(path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace tessary
