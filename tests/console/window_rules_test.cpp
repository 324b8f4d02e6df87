// The window rules both console front ends follow.
#include "console/core/window_rules.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

TEST(WindowRulesTest, SearchMatchesByContainmentWithoutAsciiCase) {
  struct Case {
    const char* name;
    const char* typed;
    bool matches;
  };
  const Case cases[] = {
      {"ana", "", true},       {"ana", "an", true},   {"ana", "NA", true},    {"maria", "ria", true},
      {"ana", "anab", false},  {"ana", "x", false},   {"", "", true},         {"", "a", false},
      {"\xC3\xA9lan", "\xC3\xA9", true},  // bytes beyond ASCII compare as they are
      {"\xC3\xA9lan", "\xC3\x89", false},
  };
  for (const Case& c : cases) EXPECT_EQ(fniSearchMatches(c.name, c.typed), c.matches) << c.name << " / " << c.typed;
}

TEST(WindowRulesTest, CommandsNeedAShownNodeARowAndNoRunningCommand) {
  TServerApi api([] { return std::string(); });  // no server: nothing here asks one
  TConsole console(api);
  EXPECT_FALSE(fnCommandStates(console, false, true).add_drive);
  EXPECT_FALSE(fnCommandStates(console, false, true).row_commands) << "a row of no shown list";
  ASSERT_FALSE(console.fnAddObject(NodeKind::kUser, "ana"));
  console.fnOpenNode({NodeKind::kUser, "ana"});
  ASSERT_TRUE(console.Shown());
  EXPECT_TRUE(fnCommandStates(console, false, false).add_drive);
  EXPECT_FALSE(fnCommandStates(console, false, false).row_commands);
  EXPECT_TRUE(fnCommandStates(console, false, true).row_commands);
  const CommandStates busy = fnCommandStates(console, true, true);
  EXPECT_FALSE(busy.add_drive);
  EXPECT_FALSE(busy.row_commands);
}

TEST(WindowRulesTest, StatusLineNamesTheServerAndWhatIsKnownOfIt) {
  TServerApi api([] { return std::string(); });
  TConsole console(api);
  EXPECT_EQ(fnStatusText("files01", console), "Server: files01    Not synchronized    Not connected");
  console.fnLoadUsersAndGroups(true);  // fails: no server name
  EXPECT_EQ(fnStatusText("", console), "Server:     Not synchronized    Not connected");
}

TEST(WindowRulesTest, HelpMissingTextNamesTheContext) {
  EXPECT_EQ(fnHelpMissingText(12), "The help holds no topic 12.");
  EXPECT_EQ(fnHelpMissingText(std::nullopt), "The help files are not installed beside the console.");
}

}  // namespace
}  // namespace tessary
