// Context numbers looked up in a help file's #IVB and #STRINGS, as the Linux console reads them.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "console/core/help_topics.h"

namespace tessary {
namespace {

// An #IVB table of (context, offset) pairs, its size word first.
std::string Ivb(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> entries, int size_adjust = 0) {
  std::string bytes;
  const auto word = [&bytes](std::uint32_t value) {
    // Words are written lowest byte first: 18 becomes the bytes 18, 0, 0, 0.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  };
  // The size counts the entries' bytes and not itself: two entries give 16. An adjustment of -8
  // makes it claim 8, which leaves the second entry outside the table.
  word(static_cast<std::uint32_t>(static_cast<int>(entries.size() * 8) + size_adjust));
  for (const auto& [context, offset] : entries) {
    word(context);
    word(offset);
  }
  return bytes;
}

// The length is given because the text holds NULs. The names start at offsets 1, 18, 30, 48 and
// 63; 67 bytes end right after "tail", leaving out the literal's own NUL.
const std::string kStrings =
    std::string("\0/deploy_gpo.html\0server.html\0http://x.example/\0../secret.html\0tail", 67);

struct Case {
  const char* what;
  std::string ivb;
  int context;
  std::optional<std::string> topic;
};

TEST(HelpContextTopic, FollowsTheTableToATopicInsideTheFile) {
  // The tables with 7 and 12 point at offsets 18 and 1. Cut to 16 of its 20 bytes, such a table
  // loses the offset of its last entry. Context -1 matches 0xffffffff, its 32-bit form.
  const Case cases[] = {
      {"leading slash dropped", Ivb({{7, 18}, {12, 1}}), 12, "deploy_gpo.html"},
      {"name without a slash", Ivb({{7, 18}, {12, 1}}), 7, "server.html"},
      {"context not listed", Ivb({{7, 18}, {12, 1}}), 13, std::nullopt},
      {"a large number is no negative one", Ivb({{0xffffffffu, 1}}), -1, "deploy_gpo.html"},
      {"offset past #STRINGS", Ivb({{12, 400}}), 12, std::nullopt},
      {"offset at an empty name", Ivb({{12, 0}}), 12, std::nullopt},
      {"a URL is no topic", Ivb({{12, 30}}), 12, std::nullopt},
      {"a path that climbs out", Ivb({{12, 48}}), 12, std::nullopt},
      {"a name without its NUL", Ivb({{12, 63}}), 12, std::nullopt},
      {"an entry beyond the size word", Ivb({{7, 18}, {12, 1}}, -8), 12, std::nullopt},
      {"a table cut short", Ivb({{7, 18}, {12, 1}}).substr(0, 16), 12, std::nullopt},
      {"no table", "", 12, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fnHelpContextTopic(c.ivb, kStrings, c.context), c.topic) << c.what;
  }
}

}  // namespace
}  // namespace tessary
