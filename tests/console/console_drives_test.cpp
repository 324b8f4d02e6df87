// Changing assignments, the letter warnings and the effective drives of a user, against the real
// TessarySvr with a real directory (the file backend); the effective drives checked against what the
// real logon client connects for the same user and answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "client/user_name.h"
#include "console/core/assignment_form.h"
#include "tests/client/child_process.h"
#include "tests/client/drive_folder.h"
#include "tests/console/console_fixture.h"

namespace tessary::console_testing {
namespace {

// Runs the console against a server that knows the user's groups, and checks what the user would
// get at logon, how an assignment is edited and when a letter is already taken. The fixture
// replaces the plain server of ConsoleTest with one that reads a directory file. The tests store
// records directly on the server, let the console read them, and compare its rows and messages
// with the stored records. The first test also runs the real logon client, so the console's
// forecast is held against what is actually connected.
constexpr const char* kDone = "OKRWBGU9497|JTI-PJ";

// Writes the text as it stands, in binary mode. The assertion leaves only this helper when the
// file cannot be opened; the caller goes on, with the failure recorded.
void WriteText(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fputs(text.c_str(), file);
  std::fclose(file);
}

// The server restarted with a directory file in which `user` belongs to Sales and IT.
class ConsoleDrivesTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it must be
    // checked here before server_ is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // The real account name is needed because the logon client is started without a user name and
    // has to ask for the same drives.
    user_ = fnGetUserName();
    WriteText(dir_.dir() + "directory.txt", "group Sales\ngroup IT\ngroup Other\nuser " + user_ +
                                                ": Sales, IT\nuser alice: Sales\n");
    WriteText(dir_.dir() + "directory.conf", "[directory]\nbackend=file\ndomain=CORP\nfile=directory.txt\n");
    // Destroys the first server before the next is built. A plain assignment would construct the
    // new one while the old one still ran.
    server_.reset();
    server_ = std::make_unique<TTestServer>(dir_.dir() + "directory.conf");
  }

  // Gives the id of the first record with this name and letter, or an empty text when there is
  // none. The letter is compared with case, as stored, so a record added with "l" is not found by
  // "L". With two K: records of one name the earlier one is returned.
  std::string Id(const std::string& name, const std::string& letter) const {
    for (const auto& record : fnServerRecords()) {
      if (record[2] == name && record[4] == letter) return record[0];
    }
    return "";
  }

  std::string user_;
};

TEST_F(ConsoleDrivesTest, EffectiveDrivesAreWhatTheLogonClientConnects) {
  // The records are chosen for their conflicts. Of the user's own four, D lies outside J to Z and
  // the second K comes too late. The groups add a K and an S that are already taken. The record
  // for Other must not show up at all, as the user is no member.
  ASSERT_EQ(fnServerAdd("0", user_, "K", "\\\\fs\\own-k"), kDone);
  ASSERT_EQ(fnServerAdd("0", user_, "l", "\\\\fs\\own-l"), kDone);
  ASSERT_EQ(fnServerAdd("0", user_, "D", "\\\\fs\\own-d"), kDone);
  ASSERT_EQ(fnServerAdd("0", user_, "K", "\\\\fs\\own-k2"), kDone);
  ASSERT_EQ(fnServerAdd("1", "sales", "S", "\\\\fs\\sales"), kDone);
  ASSERT_EQ(fnServerAdd("1", "sales", "K", "\\\\fs\\sales-k"), kDone);
  ASSERT_EQ(fnServerAdd("1", "it", "m", "\\\\fs\\it m"), kDone);
  ASSERT_EQ(fnServerAdd("1", "it", "S", "\\\\fs\\it-s"), kDone);
  ASSERT_EQ(fnServerAdd("1", "other", "T", "\\\\fs\\other"), kDone);

  const std::optional<EffectiveDrives> drives = console_->fnEffectiveDrives(user_);
  ASSERT_TRUE(drives.has_value());
  EXPECT_EQ(LastMessage(), "Consolidate drives: OK");

  // What the real client connects for the same user, in a drive folder of its own. No host "fs"
  // exists here: with the probe off every drive is attempted.
  const testing::TTempDriveFolder folder;
  const testing::TProcessResult run = testing::fnRunProcess({TESSARY_CLIENT_PROGRAM, "127.0.0.1", "/probe:0"});
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  std::set<std::string> connected;
  std::istringstream lines(folder.Connections());
  // A set is used on both sides, so the order in which the drives were connected does not matter.
  for (std::string line; std::getline(lines, line);) connected.insert(line);

  std::set<std::string> shown;
  for (const EffectiveDriveRow& row : drives->rows) {
    if (row.connects) shown.insert(row.cells[0] + " " + row.cells[1]);
  }
  EXPECT_EQ(shown, connected);
  // Comparing with fixed values as well keeps the test from passing when console and client agree
  // on a wrong or empty result.
  EXPECT_EQ(shown, (std::set<std::string>{"K: \\\\fs\\own-k", "L: \\\\fs\\own-l", "M: \\\\fs\\it m",
                                          "S: \\\\fs\\sales"}));

  // One row per letter J to Z first, then the records that end on no letter, in answer order.
  ASSERT_EQ(drives->rows.size(), 17u + 4u);
  const auto row = [&](std::size_t index) {
    const auto& cells = drives->rows[index].cells;
    return std::vector<std::string>(std::begin(cells), std::end(cells));
  };
  // The index is the distance from J: K is row 1, M is row 3 and S is row 9. Rows 17 to 20 are the
  // four records that end on no letter.
  EXPECT_EQ(row(0), (std::vector<std::string>{"J:", "", "", "", "free"}));
  EXPECT_EQ(row(1), (std::vector<std::string>{"K:", "\\\\fs\\own-k", "own", Id(user_, "K"), "connects"}));
  EXPECT_EQ(row(3)[2], "group it");
  EXPECT_EQ(row(9)[2], "group sales");
  EXPECT_EQ(row(17), (std::vector<std::string>{"D", "\\\\fs\\own-d", "own", Id(user_, "D"),
                                               "skipped: the letter is not J to Z"}));
  // The record number is the place in the server's answer, counted from 1: the user's four records
  // come first, so own-k is record 1 and the S of sales is record 5.
  EXPECT_EQ(row(18)[4], "loses K: to record 1 (ID " + Id(user_, "K") + ")");
  EXPECT_EQ(row(19), (std::vector<std::string>{"K:", "\\\\fs\\sales-k", "group sales", Id("sales", "K"),
                                               "loses K: to record 1 (ID " + Id(user_, "K") + ")"}));
  EXPECT_EQ(row(20)[4], "loses S: to record 5 (ID " + Id("sales", "S") + ")");
  EXPECT_EQ(drives->summary, "At logon the client removes the network drives on J: to Z: and connects 4 drive(s) for " +
                                 user_ + ".");
}

TEST_F(ConsoleDrivesTest, NoDrivesAndAFailedRequest) {
  std::optional<EffectiveDrives> drives = console_->fnEffectiveDrives("nobody");
  ASSERT_TRUE(drives.has_value());
  // An answer without drives is still a result, with no rows and a summary. Only a failed request
  // gives no value, as the check after the server stops shows.
  EXPECT_TRUE(drives->rows.empty());
  EXPECT_EQ(drives->summary, "The server lists no drive for nobody: at logon the client leaves every drive as it is.");
  server_->fnStop();
  EXPECT_FALSE(console_->fnEffectiveDrives(user_).has_value());
  const std::vector<std::string> messages = MessageTexts();
  EXPECT_EQ(messages[messages.size() - 2], "Consolidate drives: ERROR");
  EXPECT_EQ(messages.back().rfind("The server refused the connection or cannot be reached: ", 0), 0u) << messages.back();
}

TEST_F(ConsoleDrivesTest, EditKeepsTheIdAndChangesTheValues) {
  console_->fnLoadUsersAndGroups(true);
  // fnAddObject returns a text only when it refuses the name, so no value means the node was
  // added.
  ASSERT_FALSE(console_->fnAddObject(NodeKind::kUser, "ana").has_value());
  // The drive added next carries no user name; it goes to the node that is open.
  console_->fnOpenNode({NodeKind::kUser, "ana"});
  console_->fnAddDrive({false, "", "K", "\\\\fs\\old", "", ""});
  ASSERT_EQ(LastMessage(), "Synchronize with server: OK");
  ASSERT_EQ(console_->ListRows().size(), 1u);
  const std::int64_t id = console_->ListRows()[0].id;
  const DriveAssignment* row = console_->fnFindRow(id);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(fnAssignmentFormOf(*row).letter_item, "K:");

  // The id stays while letter, path and account change. The path holds a space and an ampersand to
  // show that both arrive as typed, and the own account turns the seventh field of the record to
  // "1".
  console_->fnEditDrive(id, {false, "", "M", "\\\\fs\\new & more", "dom\\ana", "s3cret"});
  const std::vector<std::string> messages = MessageTexts();
  EXPECT_EQ(std::vector<std::string>(messages.end() - 2, messages.end()),
            (std::vector<std::string>{"Edit drive: OK", "Synchronize with server: OK"}));
  const auto records = fnServerRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], (std::vector<std::string>{std::to_string(id), "0", "ana", "ana", "M", "\\\\fs\\new & more", "1",
                                                  "dom\\ana", "s3cret", "1", "0"}));
  ASSERT_EQ(console_->ListRows().size(), 1u);
  EXPECT_EQ(console_->ListRows()[0].cells[1], "M:");

  server_->fnStop();
  console_->fnEditDrive(id, {false, "", "N", "\\\\fs\\x", "", ""});
  const std::vector<std::string> failed = MessageTexts();
  ASSERT_GE(failed.size(), 4u);
  // Four entries are expected at the end: the failed edit and its reason, then the failed
  // synchronisation and its reason.
  EXPECT_EQ(failed[failed.size() - 4], "Edit drive: ERROR");
  EXPECT_EQ(failed[failed.size() - 2], "Synchronize with server: ERROR!");
}

TEST_F(ConsoleDrivesTest, LetterConflictsNameTheOtherRow) {
  ASSERT_EQ(fnServerAdd("0", user_, "K", "\\\\fs\\own-k"), kDone);
  ASSERT_EQ(fnServerAdd("1", "sales", "S", "\\\\fs\\sales"), kDone);
  ASSERT_EQ(fnServerAdd("1", "other", "T", "\\\\fs\\other"), kDone);
  console_->fnLoadUsersAndGroups(true);
  const NodeRef user{NodeKind::kUser, user_};
  // The server's answer for the user is what brings in the group drives. It is fetched once and
  // passed to each check for this user.
  const std::string answer = console_->fnUserDriveAnswer(user_);
  const std::string own_id = Id(user_, "K");

  EXPECT_EQ(fnLetterConflict(console_->Table(), user, answer, "K", std::nullopt),
            "Drive K: is already given by row " + own_id + " (\\\\fs\\own-k).");
  // A small "s" finds the drive S:, so the case of the letter does not matter, and the text names
  // the group the row comes from.
  EXPECT_EQ(fnLetterConflict(console_->Table(), user, answer, "s", std::nullopt),
            "Drive S: is already given by row " + Id("sales", "S") + " of the group sales (\\\\fs\\sales).");
  EXPECT_EQ(fnLetterConflict(console_->Table(), user, answer, "T", std::nullopt), std::nullopt)
      << "the user is no member of Other";
  EXPECT_EQ(fnLetterConflict(console_->Table(), user, answer, "K", std::stoll(own_id)), std::nullopt)
      << "the row being changed does not count";

  const NodeRef sales{NodeKind::kGroup, "sales"};
  EXPECT_EQ(fnLetterConflict(console_->Table(), sales, "", "S", std::nullopt),
            "Drive S: is already given by row " + Id("sales", "S") + " (\\\\fs\\sales).");
  // For a group only its own rows count: K: is free for sales although a member of the group has a
  // K: of his own.
  EXPECT_EQ(fnLetterConflict(console_->Table(), sales, "", "K", std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace tessary::console_testing
