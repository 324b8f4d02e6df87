// The table of the rows read from the list answer, and the assignment list built from them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/core/assignment_rows.h"
#include "console/core/drive_list.h"

namespace tessary {
namespace {

TEST(AssignmentRows, TableKeepsGroupNameOrderAndArrivalWithinOne) {
  TAssignmentTable table;
  table.fnReplace(fnReadAssignmentRows("3;0;zed;zed;K;a;0;;;1;0|1;1;ana;ana;K;b;0;;;1;0|2;0;zed;zed;L;c;0;;;1;0|"
                                       "4;0;ana;ana;M;d;0;;;1;0|").rows);
  std::vector<std::int64_t> ids;
  for (const DriveAssignment& row : table.Rows()) ids.push_back(row.netdriveid);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 4, 3, 2}));
  // A user's list takes every row carrying the name as user name, whatever the row's kind.
  EXPECT_EQ(table.fnRowsOf("ana", false).size(), 2u);
  EXPECT_EQ(table.fnRowsOf("Ana", false).size(), 0u);
}

std::vector<std::string> Column(const std::vector<DriveListRow>& rows, DriveColumn column) {
  std::vector<std::string> cells;
  for (const DriveListRow& row : rows) cells.push_back(row.cells[static_cast<int>(column)]);
  return cells;
}

TEST(DriveList, FlagsDuplicateLettersThenPathsAndWarnsOncePerRow) {
  const AssignmentRows read = fnReadAssignmentRows(
      "1;0;ana;ana;k;\\\\fs\\a;1;dom\\u;secret;1;0|2;0;ana;ana;K;\\\\fs\\b;0;;;1;0|3;0;ana;ana;K;\\\\fs\\c;0;;;1;0|"
      "4;0;ana;ana;L;\\\\fs\\b;0;;;1;0|5;0;ana;ana;M;\\\\FS\\B;0;;;1;0|");
  std::vector<const DriveAssignment*> rows;
  for (const DriveAssignment& row : read.rows) rows.push_back(&row);
  const DriveList list = fnBuildDriveList(rows, false, "ana");
  EXPECT_EQ(Column(list.rows, DriveColumn::kDrive), (std::vector<std::string>{"K:", "K:", "K:", "L:", "M:"}));
  EXPECT_EQ(Column(list.rows, DriveColumn::kOwnUserName), (std::vector<std::string>{"dom\\u", "", "", "", ""}));
  EXPECT_EQ(Column(list.rows, DriveColumn::kOwnPassword), (std::vector<std::string>{kPasswordMask, "", "", "", ""}));
  std::vector<bool> duplicates;
  for (const DriveListRow& row : list.rows) duplicates.push_back(row.duplicate);
  // Paths compare with case: the last row's path differs.
  EXPECT_EQ(duplicates, (std::vector<bool>{true, true, true, true, false}));
  EXPECT_EQ(list.warnings, (std::vector<std::string>{"The drive \"K:\" is duplicate - ana",
                                                     "The drive \"K:\" is duplicate - ana",
                                                     "The path of drive \"\\\\fs\\b\" is duplicate - ana"}));
  // A group's list leaves the account cells empty.
  const DriveList group = fnBuildDriveList(rows, true, "ana");
  EXPECT_EQ(Column(group.rows, DriveColumn::kOwnPassword), (std::vector<std::string>(5, "")));
}

TEST(DriveList, SortsByNumberForIdsAndWithoutCaseForText) {
  const AssignmentRows read = fnReadAssignmentRows(
      "9;0;a;a;K;\\\\b;0;;;1;0|10;0;a;a;L;\\\\A;0;;;1;0|100;0;a;a;M;\\\\c;0;;;1;0|11;0;a;a;N;\\\\a;0;;;1;0|");
  std::vector<const DriveAssignment*> rows;
  for (const DriveAssignment& row : read.rows) rows.push_back(&row);
  std::vector<DriveListRow> list = fnBuildDriveList(rows, true, "a").rows;
  TDriveListOrder order;
  order.fnApply(list);  // no click yet: the table's order
  EXPECT_EQ(Column(list, DriveColumn::kId), (std::vector<std::string>{"9", "10", "100", "11"}));
  order.fnClick(DriveColumn::kId);
  order.fnApply(list);
  EXPECT_EQ(Column(list, DriveColumn::kId), (std::vector<std::string>{"9", "10", "11", "100"}));
  order.fnClick(DriveColumn::kId);
  order.fnApply(list);
  EXPECT_EQ(Column(list, DriveColumn::kId), (std::vector<std::string>{"100", "11", "10", "9"}));
  order.fnClick(DriveColumn::kPath);
  EXPECT_FALSE(order.Descending());
  order.fnApply(list);
  // "\\A" and "\\a" are equal without case and keep their order: 11 came first after the last sort.
  EXPECT_EQ(Column(list, DriveColumn::kId), (std::vector<std::string>{"11", "10", "9", "100"}));
  order.fnClick(DriveColumn::kOwnUserName);  // empty cells in a group's list
  order.fnApply(list);
  EXPECT_EQ(list.size(), 4u);
}

}  // namespace
}  // namespace tessary
