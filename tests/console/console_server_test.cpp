// The console's core against the real TessarySvr: synchronisation, the tree, the lists and the
// commands, their effects checked with a getall of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/console/console_fixture.h"
#include "tests/sqlite_raw.h"

namespace tessary::console_testing {
namespace {

// Drives the console core through synchronisation, opening nodes, adding and deleting, and
// compares its tree, list and messages with what the server really holds. The usual path is to
// store records straight on the server, synchronise, open a node and then send a command through
// the console. Each change is followed by a synchronisation that adds entries of its own, so the
// tests look at the end of the message list. Opening a node fills the list and decides which name
// an added drive goes to, so it comes before those commands.
constexpr const char* kDone = "OKRWBGU9497|JTI-PJ";

TEST_F(ConsoleTest, EmptyServerLeavesTheFixedNodesAndReportsOk) {
  // Connected means that a request has reached the server, so it is false until the first
  // synchronisation.
  EXPECT_FALSE(console_->bServerConnected());
  console_->fnLoadUsersAndGroups(true);
  EXPECT_TRUE(console_->bServerConnected());
  EXPECT_TRUE(console_->Tree().Users().empty());
  EXPECT_TRUE(console_->Tree().Groups().empty());
  // The fixed nodes take part in the name lookup, so their texts count as taken even with an empty
  // server.
  EXPECT_TRUE(console_->fniExisteUserGroup("Users & Groups"));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Synchronize with server: OK"});
  EXPECT_EQ(console_->Messages().back().kind, EntryKind::kSuccess);
  EXPECT_FALSE(console_->ViewStale());
  EXPECT_TRUE(console_->LastSynchronized().has_value());
  EXPECT_EQ(console_->Info().desc01, "is a utility for managing network drives.");
}

TEST_F(ConsoleTest, IdsPastTheOldTagRangeKeepUsersAndGroupsApart) {
  // Makes the next record get id 9999, so the four additions run from 9999 to 10002 and cross into
  // five digits.
  server_->fnMoveIdsTo(9999);
  ASSERT_EQ(fnServerAdd("0", "ana", "K", "\\\\fs\\ana"), kDone);     // 9999
  ASSERT_EQ(fnServerAdd("1", "sales", "S", "\\\\fs\\sales"), kDone);  // 10000
  ASSERT_EQ(fnServerAdd("0", "bob", "L", "\\\\fs\\bob"), kDone);     // 10001: tag 20001 once read as a group
  ASSERT_EQ(fnServerAdd("0", "ana", "M", "\\\\fs\\ana2"), kDone);    // 10002
  console_->fnLoadUsersAndGroups(true);

  EXPECT_EQ(Texts(console_->Tree().Users()), (std::vector<std::string>{"ana", "bob"}));
  EXPECT_EQ(Texts(console_->Tree().Groups()), (std::vector<std::string>{"sales"}));
  // A node keeps the id of its first row: ana has 9999 and 10002, and the node shows 9999.
  EXPECT_EQ(console_->Tree().Users()[0].first_id, 9999);
  EXPECT_EQ(console_->Tree().Users()[1].first_id, 10001);

  console_->fnOpenNode({NodeKind::kUser, "bob"});
  EXPECT_EQ(console_->Info().category, "USER NAME :");
  EXPECT_EQ(console_->Info().desc02, "Network Drives : 1");
  ASSERT_EQ(console_->ListRows().size(), 1u);
  EXPECT_EQ(console_->ListRows()[0].cells[0], "10001");
  EXPECT_TRUE(console_->fniCanAddDrive());

  // Deleting ana's second drive leaves her first one, on the server and in the list.
  console_->fnOpenNode({NodeKind::kUser, "ana"});
  ASSERT_EQ(console_->ListRows().size(), 2u);
  // The list shows rows in the order they arrived, so index 1 is the row with id 10002.
  console_->fnDeleteDrive(console_->ListRows()[1].cells[0]);
  const std::vector<std::string> messages = MessageTexts();
  EXPECT_EQ(std::vector<std::string>(messages.end() - 2, messages.end()),
            (std::vector<std::string>{"Delete drive: OK", "Synchronize with server: OK"}));
  std::vector<std::string> ids;
  for (const auto& record : fnServerRecords()) ids.push_back(record[0]);
  // Asks the server itself, so a console that only dropped the row from its own list would fail
  // here.
  EXPECT_EQ(ids, (std::vector<std::string>{"9999", "10000", "10001"}));
  ASSERT_EQ(console_->ListRows().size(), 1u);
  EXPECT_EQ(console_->ListRows()[0].cells[0], "9999");
  EXPECT_EQ(console_->Info().desc02, "Network Drives : 1");
}

TEST_F(ConsoleTest, DeletingANameWarnsOfTheOtherKindTheServerDeletesToo) {
  // The same name is stored once as a user and once as a group, with a third record that must
  // survive the deletion.
  ASSERT_EQ(fnServerAdd("0", "ops", "K", "\\\\fs\\ops-user"), kDone);
  ASSERT_EQ(fnServerAdd("1", "ops", "L", "\\\\fs\\ops-group"), kDone);
  ASSERT_EQ(fnServerAdd("0", "keep", "M", "\\\\fs\\keep"), kDone);
  console_->fnLoadUsersAndGroups(true);
  // One node per name: the group of the same name gets none.
  EXPECT_EQ(Texts(console_->Tree().Users()), (std::vector<std::string>{"ops", "keep"}));
  EXPECT_TRUE(console_->Tree().Groups().empty());
  console_->fnOpenNode({NodeKind::kUser, "ops"});
  // The user's list also takes the group's row, because it carries the same name. This is how both
  // rows can be seen below the one node.
  EXPECT_EQ(console_->ListRows().size(), 2u);

  const std::optional<Question> question = console_->fnAskDeleteObject({NodeKind::kUser, "ops"});
  ASSERT_TRUE(question.has_value());
  EXPECT_EQ(question->caption, "Delete Item");
  // The literal is split because a hex escape takes every hex digit that follows: joined, the D of
  // "Do" would become part of \xBF. The two bytes are the UTF-8 form of the opening question mark.
  EXPECT_EQ(question->text.rfind("\xC2\xBF" "Do you want delete \"ops\"?", 0), 0u) << question->text;
  EXPECT_NE(question->text.find("1 group assignment(s)"), std::string::npos) << question->text;
  // Nothing is sent before the answer.
  EXPECT_EQ(fnServerRecords().size(), 3u);

  // One request by name removes both rows on the server, which is what the question announced.
  console_->fnDeleteObject({NodeKind::kUser, "ops"});
  const std::vector<std::string> messages = MessageTexts();
  EXPECT_EQ(std::vector<std::string>(messages.end() - 2, messages.end()),
            (std::vector<std::string>{"Delete object: OK", "Synchronize with server: OK"}));
  const auto records = fnServerRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0][2], "keep");
  EXPECT_EQ(Texts(console_->Tree().Users()), (std::vector<std::string>{"keep"}));
  // The deleted node was the open one, so afterwards no node is shown.
  EXPECT_FALSE(console_->Shown().has_value());

  // A plain user: the question says nothing more.
  const std::optional<Question> plain = console_->fnAskDeleteObject({NodeKind::kUser, "keep"});
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->text, "\xC2\xBF" "Do you want delete \"keep\"?");
}

TEST_F(ConsoleTest, ARowSplitByItsValuesIsReportedAndNotRead) {
  // The server now refuses such values; a store written before it did still holds them.
  RawQuery(server_->fnDatabasePath(),
           "INSERT INTO tlbNetDrive (ndtype, ndusername, ndgroupname, ndletter, ndpath, ndcususr, ndcususer) "
           "VALUES (0, 'eve', 'eve', 'K', '\\\\fs\\eve', 1, 'a;b|c')");
  ASSERT_EQ(fnServerAdd("0", "bob", "L", "\\\\fs\\bob"), kDone);
  const auto records = fnServerRecords();
  // The semicolon and the bar in 'a;b|c' are the separators of the answer. The bar ends eve's
  // record early, giving two pieces for her row and one for bob's.
  ASSERT_EQ(records.size(), 3u);  // the server sends the value unescaped: two pieces for eve's row
  const std::string eve_id = records[0][0];

  console_->fnLoadUsersAndGroups(true);
  // The first piece still begins with the id, so the warning can name it. The second begins with
  // "c", which is no id, so only its position, 2, can be given.
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{
                                "Synchronize with server: the row of id " + eve_id + " cannot be read",
                                "Synchronize with server: the row of position 2 cannot be read",
                                "Synchronize with server: ERROR!"}));
  EXPECT_EQ(console_->Messages()[0].kind, EntryKind::kWarning);
  EXPECT_EQ(console_->Messages()[2].kind, EntryKind::kError);
  // bob's row is still read; nothing of eve's is, so no command can act on a misread id.
  ASSERT_EQ(console_->Table().Rows().size(), 1u);
  EXPECT_EQ(console_->Table().Rows()[0].ndusername, "bob");
  EXPECT_EQ(Texts(console_->Tree().Users()), (std::vector<std::string>{"bob"}));
  // One unreadable row is enough to count the synchronisation as failed, so no time is recorded
  // although bob's row was taken over.
  EXPECT_FALSE(console_->LastSynchronized().has_value());
}

TEST_F(ConsoleTest, AFailedSynchronisationKeepsTheFixedNodesAndShowsNothingStale) {
  ASSERT_EQ(fnServerAdd("0", "ana", "K", "\\\\fs\\ana"), kDone);
  console_->fnLoadUsersAndGroups(true);
  console_->fnOpenNode({NodeKind::kUser, "ana"});
  // Checked while the server still answers, so that the false further down is known to come from
  // the failure.
  ASSERT_TRUE(console_->fniCanAddDrive());

  server_->fnStop();
  console_->fnAddDrive({false, "", "L", "\\\\fs\\more", "", ""});
  // The change's entries, then those of the synchronisation that follows every change.
  const std::vector<std::string> messages = MessageTexts();
  // Guards the indexes below: with fewer than four entries the unsigned subtraction would wrap
  // round to a huge number.
  ASSERT_GE(messages.size(), 4u);
  EXPECT_EQ(messages[messages.size() - 4], "Add drive: ERROR");
  const std::string& reason = messages[messages.size() - 3];
  EXPECT_EQ(reason.rfind("The server refused the connection or cannot be reached: ", 0), 0u) << reason;
  EXPECT_EQ(messages[messages.size() - 2], "Synchronize with server: ERROR!");
  EXPECT_EQ(console_->Messages().back().kind, EntryKind::kError);
  EXPECT_FALSE(console_->bServerConnected());
  EXPECT_TRUE(console_->ViewStale());
  // The failure closes the open node and empties the list and tree, so no command can start from
  // rows that may no longer be true.
  EXPECT_FALSE(console_->Shown().has_value());
  EXPECT_FALSE(console_->fniCanAddDrive());
  EXPECT_TRUE(console_->ListRows().empty());
  EXPECT_TRUE(console_->Tree().Users().empty());
  // The folders are still there to add below.
  EXPECT_EQ(console_->fnAddObject(NodeKind::kUser, "newbie"), std::nullopt);
  // Only the new name is there: ana's row is still in the table, but adding a node does not bring
  // her back into the tree.
  EXPECT_EQ(Texts(console_->Tree().Users()), (std::vector<std::string>{"newbie"}));
  // The table keeps what the last good synchronisation read.
  EXPECT_EQ(console_->Table().Rows().size(), 1u);

  server_->fnStart();
  console_->fnLoadUsersAndGroups(true);
  EXPECT_EQ(LastMessage(), "Synchronize with server: OK");
  EXPECT_FALSE(console_->ViewStale());
  // The stop did not lose the stored record. The tree is built anew from the answer, so newbie,
  // which had no assignment, is gone.
  EXPECT_EQ(Texts(console_->Tree().Users()), (std::vector<std::string>{"ana"}));
}

TEST_F(ConsoleTest, NodesAddedInThisRunGoLocallyUntilTheyHaveAssignments) {
  console_->fnLoadUsersAndGroups(true);
  EXPECT_EQ(console_->fnAddObject(NodeKind::kUser, "neo"), std::nullopt);
  // Users and groups share one set of names, so the user neo blocks a group neo. The text names
  // the kind that was asked for.
  EXPECT_EQ(console_->fnAddObject(NodeKind::kGroup, "neo"), std::optional<std::string>("Group already exists"));
  // "Users" is the text of a fixed folder, which blocks the name for a user too.
  EXPECT_EQ(console_->fnAddObject(NodeKind::kUser, "Users"), std::optional<std::string>("User already exists"));
  EXPECT_EQ(console_->fnAddObject(NodeKind::kGroup, "tmp"), std::nullopt);

  // No assignment: removed from the tree without a question.
  EXPECT_EQ(console_->fnAskDeleteObject({NodeKind::kGroup, "tmp"}), std::nullopt);
  EXPECT_TRUE(console_->Tree().Groups().empty());

  console_->fnOpenNode({NodeKind::kUser, "neo"});
  EXPECT_EQ(console_->Info().desc02, "Network Drives : 0");
  // Letter and path lose their outer spaces, while those around the ampersand stay. The text
  // "ignored" is not used for the name, and the password is dropped because the own user name is
  // empty.
  console_->fnAddDrive({false, "ignored", " M ", " \\\\fs\\neo & co ", "", "dropped"});
  const std::vector<std::string> messages = MessageTexts();
  EXPECT_EQ(std::vector<std::string>(messages.end() - 2, messages.end()),
            (std::vector<std::string>{"Add drive: OK", "Synchronize with server: OK"}));
  auto records = fnServerRecords();
  ASSERT_EQ(records.size(), 1u);
  // The id is chosen by the server, so the record's own first field stands in the expected value
  // and only the other ten fields are tested.
  EXPECT_EQ(records[0], (std::vector<std::string>{records[0][0], "0", "neo", "neo", "M", "\\\\fs\\neo & co", "0", "", "",
                                                  "1", "0"}));
  EXPECT_EQ(console_->ListRows().size(), 1u);
  // The node still carries no id, but its assignment goes through the server now.
  EXPECT_FALSE(console_->Tree().Users()[0].first_id.has_value());
  // The same node type that went without a question above now needs one, because neo has an
  // assignment on the server. Asking alone deletes nothing.
  ASSERT_TRUE(console_->fnAskDeleteObject({NodeKind::kUser, "neo"}).has_value());
  console_->fnDeleteObject({NodeKind::kUser, "neo"});
  EXPECT_TRUE(fnServerRecords().empty());
  EXPECT_TRUE(console_->Tree().Users().empty());
}

TEST_F(ConsoleTest, EveryRequestUsesTheServerNameOfItsMoment) {
  console_->fnLoadUsersAndGroups(true);
  EXPECT_EQ(LastMessage(), "Synchronize with server: OK");
  // A name no request can go to fails without touching the network.
  settings_->fnApply("no such host", 0);
  // The console and its API object are not rebuilt: the fixture gives the API a callback that
  // reads the settings, so the changed name applies to the next request.
  console_->fnLoadUsersAndGroups(true);
  // The last entry is the reason, so the result line is the one before it.
  EXPECT_EQ(MessageTexts()[MessageTexts().size() - 2], "Synchronize with server: ERROR!");
  EXPECT_FALSE(console_->bServerConnected());
  // The same server is reached through the IPv6 loopback address, which shows that the failure
  // before leaves nothing behind that blocks later requests.
  settings_->fnApply("::1", 0);
  console_->fnLoadUsersAndGroups(true);
  EXPECT_EQ(LastMessage(), "Synchronize with server: OK");
}

TEST_F(ConsoleTest, DuplicatesWarnEachTimeTheListIsShown) {
  // "k" and "K" count as the same letter. Bob repeats both the letter and the path of a row of
  // ana's, to show that duplicates are looked for within one list only.
  ASSERT_EQ(fnServerAdd("0", "ana", "k", "\\\\fs\\a"), kDone);
  ASSERT_EQ(fnServerAdd("0", "ana", "K", "\\\\fs\\b"), kDone);
  ASSERT_EQ(fnServerAdd("0", "bob", "K", "\\\\fs\\a"), kDone);
  console_->fnLoadUsersAndGroups(true);
  console_->fnOpenNode({NodeKind::kUser, "ana"});
  EXPECT_EQ(LastMessage(), "The drive \"K:\" is duplicate - ana");
  EXPECT_EQ(console_->Messages().back().kind, EntryKind::kWarning);
  console_->fnOpenNode({NodeKind::kUser, "bob"});
  // Opening bob added no entry, so the last message is still the one from ana's list.
  EXPECT_EQ(LastMessage(), "The drive \"K:\" is duplicate - ana");  // bob's K: is his only one
  console_->fnOpenNode({NodeKind::kUser, "ana"});
  // One entry from the synchronisation and one warning for each of the two times ana was opened
  // make 3. The pair gives one warning, not one for each of its rows.
  EXPECT_EQ(console_->Messages().size(), 3u);
}

TEST_F(ConsoleTest, LongValuesAreKeptWhole) {
  const std::string name(100, 'n');
  // The path is 605 characters long, 5 for the start and 600 for the rest, and the own user name
  // is 84, so a cut anywhere on the way would show in the comparison.
  const std::string path = "\\\\fs\\" + std::string(600, 'p');
  const std::string own_user = "dom\\" + std::string(80, 'u');
  ASSERT_EQ(fnServerAdd("0", name, "K", path, own_user, std::string(90, 'w')), kDone);
  console_->fnLoadUsersAndGroups(true);
  EXPECT_EQ(Texts(console_->Tree().Users()), std::vector<std::string>{name});
  console_->fnOpenNode({NodeKind::kUser, name});
  ASSERT_EQ(console_->ListRows().size(), 1u);
  EXPECT_EQ(console_->ListRows()[0].cells[static_cast<int>(DriveColumn::kPath)], path);
  EXPECT_EQ(console_->ListRows()[0].cells[static_cast<int>(DriveColumn::kOwnUserName)], own_user);
  // The password is read from the table because the list shows a mask in its place.
  EXPECT_EQ(console_->Table().Rows()[0].ndcuspass, std::string(90, 'w'));
}

TEST_F(ConsoleTest, AFailedDeleteChangesNothing) {
  ASSERT_EQ(fnServerAdd("0", "ana", "K", "\\\\fs\\a"), kDone);
  console_->fnLoadUsersAndGroups(true);
  console_->fnOpenNode({NodeKind::kUser, "ana"});
  // The console passes the text on unchecked, and the refusal comes from the server. That makes
  // this a failed command over a working connection.
  console_->fnDeleteDrive("not-a-number");  // the server answers Failed
  const std::vector<std::string> messages = MessageTexts();
  // The synchronisation still follows the failed change and succeeds, so it adds one line without
  // a reason and the list is refreshed as usual.
  EXPECT_EQ(std::vector<std::string>(messages.end() - 3, messages.end()),
            (std::vector<std::string>{"Delete drive: ERROR",
                                      "The server did not make the change: it refused the values or could not "
                                      "store them (its log netdrivebd.log tells why)",
                                      "Synchronize with server: OK"}));
  EXPECT_TRUE(console_->bServerConnected());  // reached, but refused
  EXPECT_EQ(console_->ListRows().size(), 1u);
  EXPECT_EQ(fnServerRecords().size(), 1u);
}

}  // namespace
}  // namespace tessary::console_testing
