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
  // An empty search matches even an empty name. "NA" finds "ana" because ASCII letters are folded,
  // while the UTF-8 forms of é (C3 A9) and É (C3 89) differ in their second byte and so do not
  // match.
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
  // The two flags are whether a command is running and whether a row is selected. Here no node has
  // been opened yet, so a selected row alone enables nothing.
  EXPECT_FALSE(fnCommandStates(console, false, true).add_drive);
  EXPECT_FALSE(fnCommandStates(console, false, true).row_commands) << "a row of no shown list";
  // The result tests false when the object was added, so a true value here would be a failure.
  ASSERT_FALSE(console.fnAddObject(NodeKind::kUser, "ana"));
  console.fnOpenNode({NodeKind::kUser, "ana"});
  ASSERT_TRUE(console.Shown());
  EXPECT_TRUE(fnCommandStates(console, false, false).add_drive);
  EXPECT_FALSE(fnCommandStates(console, false, false).row_commands);
  EXPECT_TRUE(fnCommandStates(console, false, true).row_commands);
  // The same shown node and selected row as just before; the running command alone turns both off.
  const CommandStates busy = fnCommandStates(console, true, true);
  EXPECT_FALSE(busy.add_drive);
  EXPECT_FALSE(busy.row_commands);
}

TEST(WindowRulesTest, StatusLineNamesTheServerAndWhatIsKnownOfIt) {
  TServerApi api([] { return std::string(); });
  TConsole console(api);
  EXPECT_EQ(fnStatusText("files01", console), "Server: files01    Not synchronized    Not connected");
  console.fnLoadUsersAndGroups(true);  // fails: no server name
  // The failed load changes neither state. The empty name leaves five spaces after "Server:", one
  // belonging to the label and four to the separator.
  EXPECT_EQ(fnStatusText("", console), "Server:     Not synchronized    Not connected");
}

TEST(WindowRulesTest, DriveFormPlanOnlyForTheShownNodeAndAnExistingRow) {
  TServerApi api([] { return std::string(); });
  TConsole console(api);
  const NodeRef ana{NodeKind::kUser, "ana"};
  EXPECT_FALSE(fnDriveFormPlan(console, ana, "", std::nullopt)) << "nothing is shown";
  ASSERT_FALSE(console.fnAddObject(NodeKind::kUser, "ana"));
  ASSERT_FALSE(console.fnAddObject(NodeKind::kGroup, "sales"));
  console.fnOpenNode(ana);
  // With no row number the plan is for a new drive: there is nothing to prefill, but the form
  // still gets a check for letters already taken.
  const std::optional<DriveFormPlan> plan = fnDriveFormPlan(console, ana, "", std::nullopt);
  ASSERT_TRUE(plan);
  EXPECT_FALSE(plan->prefill);
  ASSERT_TRUE(plan->conflict);
  EXPECT_FALSE(plan->conflict("K")) << "ana has no drive yet";
  // The user's drive list names the letters its groups give it.
  const std::optional<DriveFormPlan> with_groups =
      fnDriveFormPlan(console, ana, "VIDIRAZ2015|7;1;sales;sales;K;\\\\fs\\s;1;0|", std::nullopt);
  // The list holds one group record whose fifth field is the letter K. K now conflicts although
  // ana has no drive of her own, while L stays free.
  ASSERT_TRUE(with_groups);
  EXPECT_TRUE(with_groups->conflict("K"));
  EXPECT_FALSE(with_groups->conflict("L"));
  // The group sales exists, but ana is still the shown node, so a form meant for another node gets
  // no plan.
  EXPECT_FALSE(fnDriveFormPlan(console, {NodeKind::kGroup, "sales"}, "", std::nullopt)) << "the view moved on";
  EXPECT_FALSE(fnDriveFormPlan(console, ana, "", 42)) << "no row 42 to change";
}

TEST(WindowRulesTest, HelpMissingTextNamesTheContext) {
  EXPECT_EQ(fnHelpMissingText(12), "The help holds no topic 12.");
  EXPECT_EQ(fnHelpMissingText(std::nullopt), "The help file help.chm is not installed beside the console.");
}

}  // namespace
}  // namespace tessary
