#include "console/core/help_topics.h"

#include <sstream>

namespace tessary {

std::optional<std::string> fnHelpTopicFile(std::string_view context_map, int context) {
  std::istringstream lines{std::string(context_map)};
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line.front() == '#') continue;
    std::istringstream fields(line);
    int number = 0;
    std::string alias;
    std::string file;
    if (!(fields >> number >> alias >> file) || number != context) continue;
    // The topic must stay inside the help folder.
    if (file.find_first_of("/\\") != std::string::npos || file == "." || file == "..") return std::nullopt;
    return file;
  }
  return std::nullopt;
}

}  // namespace tessary
