#pragma once
// The messages of a server log file, without their time stamps, for tests that check what was logged.

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/file_bytes.h"

namespace tessary {

// The text after "dd/mm/yy hh:nn:ss - " of every message line, in file order.
inline std::vector<std::string> fnLogMessages(const std::filesystem::path& log_file) {
  static const std::regex kMessageLine(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d - (.*))");
  const std::string text = ReadFileBytes(log_file);
  std::vector<std::string> messages;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::smatch match;
    const std::string line = text.substr(start, end - start);
    if (std::regex_match(line, match, kMessageLine)) messages.push_back(match[1]);
  }
  return messages;
}

}  // namespace tessary
