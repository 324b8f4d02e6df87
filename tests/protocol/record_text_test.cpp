#include "protocol/record_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "protocol/wire.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

DriveAssignment Row() {
  DriveAssignment row;
  row.netdriveid = 7;
  row.ndtype = 1;
  row.ndusername = " ana ";
  row.ndgroupname = "staff";
  row.ndletter = "K";
  row.ndpath = "\\\\fs\\k ";
  row.ndcususr = 1;
  row.ndcususer = "svc";
  row.ndcuspass = "pw";
  row.ndenabled = 1;
  return row;  // nddeleted NULL
}

TEST(RecordText, WritesFullAndGroupRecords) {
  EXPECT_EQ(fnFullRecordText(Row()), "7;1;ana;staff;K;\\\\fs\\k;1;svc;pw;1;|");
  EXPECT_EQ(fnGroupRecordText(Row()), "7;1; ana ;staff;K;\\\\fs\\k ;1;|");
  DriveAssignment blanks = Row();
  blanks.ndcuspass = " p w\t";
  EXPECT_EQ(fnFullRecordText(blanks), "7;1;ana;staff;K;\\\\fs\\k;1;svc; p w\t;1;|");
}

// The server announces a list's length before writing it: the counted length must be the written one
// for whatever a row holds.
TEST(RecordText, FullRecordLengthIsTheLengthOfTheWrittenRecord) {
  std::vector<DriveAssignment> rows(8, Row());
  rows[1].ndusername = " \t ana \n";  // trimmed away
  rows[1].ndpath = std::string(600, 'p') + "  ";
  rows[2].ndcuspass = "  p w\t ";  // kept with its blanks
  rows[3].netdriveid = std::numeric_limits<std::int64_t>::max();
  rows[3].ndtype = std::numeric_limits<std::int64_t>::min();
  rows[3].ndcususr = -1;
  rows[4].ndenabled.reset();
  rows[4].nddeleted = -42;
  rows[5] = DriveAssignment{};  // every text empty
  rows[6].ndusername = "   ";   // nothing left after trimming
  rows[6].ndcususer = "\xC3\xB1" "and\xC3\xBA";
  rows[7].netdriveid = 0;
  rows[7].ndletter = "";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(fnFullRecordLength(fnViewOf(rows[i])), fnFullRecordText(rows[i]).size()) << "row " << i;
  }
}

TEST(RecordText, AFieldValueFitsUnlessItHoldsASeparatorOrAControlCharacter) {
  for (const std::string& value : std::vector<std::string>{"", "ana", "\\\\fs01\\ventas 2026", "o'brien \"x\"", "\xC3\xB1" "and\xC3\xBA", "~!@#$%^&*()",
                                  "\x7f", std::string(600, 'x')}) {
    EXPECT_TRUE(fniFitsInRecordField(value)) << value;
    // What fits comes back whole from a group record, which keeps its fields as they are.
    DriveAssignment row = Row();
    row.ndpath = value;
    const DriveListRecords list = fnReadDriveList(fnDriveListText("1;0;a;a;K;x|" + fnGroupRecordText(row)), 25);
    ASSERT_GE(list.records.size(), 2u) << value;
    EXPECT_EQ(list.records[1].size(), 8u) << value;
    EXPECT_EQ(list.records[1].at(kRecordPathField), value);
  }
  for (const std::string& value : std::vector<std::string>{";", "|", "a;b", "\\\\x\\y|9;0;root;root;Y;\\\\attacker\\loot;0;;;1;0", "\r", "\n",
                                  std::string(1, '\0'), "\t", "x\x1f", "tail\r\n"}) {
    EXPECT_FALSE(fniFitsInRecordField(value)) << value;
  }
}

TEST(RecordText, DriveListIsTokenAndRecordsOrNothing) {
  EXPECT_EQ(fnDriveListText(""), "");
  EXPECT_EQ(fnDriveListText(" \r\n"), "");
  EXPECT_EQ(fnDriveListText("1;0;a;a;K;x|"), std::string(kDriveListToken) + "1;0;a;a;K;x|");
}

TEST(RecordText, ReadsWhatItWrites) {
  const DriveListRecords list = fnReadDriveList(fnDriveListText(fnFullRecordText(Row()) + fnGroupRecordText(Row())), 25);
  ASSERT_TRUE(list.valid);
  ASSERT_EQ(list.records.size(), 3u);  // the last record end leaves an empty piece
  EXPECT_EQ(list.records[0].size(), 11u);
  EXPECT_EQ(list.records[0][kRecordLetterField], "K");
  EXPECT_EQ(list.records[1].size(), 8u);
  EXPECT_EQ(list.records[1][kRecordPathField], "\\\\fs\\k ");
  EXPECT_TRUE(list.records[2].empty());
}

TEST(AssignmentRows, ReadsWholeRowsAndNamesThePiecesThatAreNone) {
  struct Case {
    std::string body;
    std::vector<std::string> ids;
    std::vector<std::string> unreadable;
  };
  const std::vector<Case> cases = {
      {"", {}, {}},
      {" \r\n", {}, {}},
      {"1;0;ana;ana;K;\\\\fs\\a;0;;;1;0|", {"1"}, {}},
      {" 1 ; 0 ;ana;ana;K; \\\\fs\\a ;0;;;1;0 |\r\n12345;1;g;g;L;p;1;u;pw;1;0|", {"1", "12345"}, {}},
      // A password holding "|" and ";": neither piece is a row, and the row after it still is.
      {"7;0;ana;ana;K;p;1;u;a;b|c;1;0|8;0;bob;bob;L;q;0;;;1;0|", {"8"}, {"id 7", "position 2"}},
      // An id that is no decimal number, and a piece of ten fields.
      {"x1;0;a;a;K;p;0;;;1;0|9;0;a;a;K;p;0;;;1|", {}, {"position 1", "id 9"}},
      {"-3;0;a;a;K;p;0;;;1;0|", {}, {"position 1"}},
      {"99999999999999999999;0;a;a;K;p;0;;;1;0|", {}, {"position 1"}},
      // Number fields must be numbers; enabled and deleted may be empty (NULL).
      {"4;user;a;a;K;p;0;;;1;0|5;0;a;a;K;p;yes;;;1;0|6;0;a;a;K;p;0;;;;|", {"6"}, {"id 4", "id 5"}},
  };
  for (const Case& each : cases) {
    const AssignmentRows read = fnReadAssignmentRows(each.body);
    std::vector<std::string> ids;
    for (const DriveAssignment& row : read.rows) ids.push_back(std::to_string(row.netdriveid));
    EXPECT_EQ(ids, each.ids) << each.body;
    EXPECT_EQ(read.unreadable, each.unreadable) << each.body;
  }
  const AssignmentRows one = fnReadAssignmentRows(" 1 ; 0 ;ana;ana;K; \\\\fs\\a ;0;;;1;0 |");
  ASSERT_EQ(one.rows.size(), 1u);
  EXPECT_EQ(one.rows[0].netdriveid, 1);
  EXPECT_EQ(one.rows[0].ndpath, "\\\\fs\\a");
  EXPECT_EQ(one.rows[0].nddeleted, 0);
}

// Whatever the server writes as a full record, the console reads back as that row: the text fields
// trimmed, the password whole, a NULL state field NULL again.
TEST(AssignmentRows, ReadsBackWhatTheFullRecordWrites) {
  std::mt19937 random(24);
  const std::vector<std::string> texts = {"",          " ",   "ana", " \tana luis ", "\\\\fs01\\ventas 2026",
                                          "o'brien \"x\"", "K",   "\xC3\xB1" "and\xC3\xBA ", std::string(600, 'p')};
  const std::vector<std::int64_t> numbers = {0, 1, -1, 42, std::numeric_limits<std::int64_t>::max(),
                                             std::numeric_limits<std::int64_t>::min()};
  const auto text = [&] { return texts[random() % texts.size()]; };
  const auto number = [&] { return numbers[random() % numbers.size()]; };
  const auto state = [&]() -> std::optional<std::int64_t> {
    if (random() % 3 == 0) return std::nullopt;
    return number();
  };
  for (int i = 0; i < 300; ++i) {
    DriveAssignment row{static_cast<std::int64_t>(random() % 1'000'000), number(), text(), text(), text(), text(),
                        number(), text(), text(), state(), state()};
    DriveAssignment expected = row;
    for (std::string* trimmed :
         {&expected.ndusername, &expected.ndgroupname, &expected.ndletter, &expected.ndpath, &expected.ndcususer}) {
      *trimmed = fnTrim(*trimmed);
    }
    const std::string record = fnFullRecordText(row);
    const AssignmentRows read = fnReadAssignmentRows(record);
    EXPECT_TRUE(read.unreadable.empty()) << record;
    ASSERT_EQ(read.rows.size(), 1u) << record;
    EXPECT_TRUE(read.rows[0] == expected) << record;
  }
}

TEST(RecordText, ReadsAtMostTheGivenNumberOfRecords) {
  const DriveListRecords list = fnReadDriveList("VIDIRAZ2015|a|b|c|d", 2);
  EXPECT_TRUE(list.valid);
  EXPECT_EQ(list.records, (std::vector<TArrayOfString>{{"a"}, {"b"}}));
  EXPECT_FALSE(fnReadDriveList("VIDIRAZ2015", 2).valid);
  EXPECT_FALSE(fnReadDriveList("", 2).valid);
}

}  // namespace
}  // namespace tessary
