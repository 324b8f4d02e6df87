/*
 * Searches the table linked into the program from front to back; the first entry matching both
 * name and type wins, and its bytes are returned as a view, not copied.
 */
#include "settings/resource_table.h"
#include "settings/resources.h"
#include "text/text_rules.h"

namespace tessary {

std::optional<std::span<const unsigned char>> fnFindResource(std::string_view name, std::string_view type) {
  for (const EmbeddedResource& resource : fnProgramResources()) {
    if (fnEqualsIgnoreAsciiCase(resource.name, name) && fnEqualsIgnoreAsciiCase(resource.type, type)) {
      return resource.bytes;
    }
  }
  return std::nullopt;
}

}  // namespace tessary
