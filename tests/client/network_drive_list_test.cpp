/*
 * Checks how the client turns the server's answer into a list of drives, and how it builds the URL
 * that asks for it. Answers are handed to fnLoadAnswer as plain text, and the tests then look at
 * two separate results: whether the answer counts as valid, and which letters and paths it left
 * behind. A table covers single answers; the tests after it cover the record limit, a second load
 * into the same object, indexes outside the list and the encoding of the user name.
 */
#include "client/network_drive_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tessary {
namespace {

using DriveRows = std::vector<std::pair<std::string, std::string>>;  // letter, path

// Goes through the public getters up to fnDriveCount, so a comparison covers count, order and
// content at once.
DriveRows LoadedDrives(const TQELNetworkDriveInt& list) {
  DriveRows rows;
  for (int i = 0; i < list.fnDriveCount(); ++i) rows.emplace_back(list.fnDriveLetter(i), list.fnDrivePath(i));
  return rows;
}

struct AnswerCase {
  const char* what;
  std::string body;
  bool valid;
  DriveRows drives;
};

TEST(NetworkDriveList, ReadsTheServersAnswer) {
  // The letter is the fifth field and the path the sixth, in records of 11 fields as in those of
  // 8. Validity hangs on the token and its bar, not on the drives: "VIDIRAZ2015|" is valid with
  // none. "3;0;ana;ana;N;" still has six fields, the last one empty, so N is kept, while
  // "1;0;ana;ana;K" has five and is skipped.
  const AnswerCase cases[] = {
      {"full records of the user's own assignments",
       "VIDIRAZ2015|1;0;ana;ana;K;\\\\files\\k;0;;;1;0|2;0;ana;ana;L;\\\\files\\l;0;;;1;0|", true,
       {{"K", "\\\\files\\k"}, {"L", "\\\\files\\l"}}},
      {"token in lower case", "vidiraz2015|1;0;ana;ana;K;\\\\files\\k;0;;;1;0|", false, {}},
      {"another token", "VIDIRAZ2016|1;0;ana;ana;K;\\\\files\\k;0;;;1;0|", false, {}},
      {"token without a bar", "VIDIRAZ2015", false, {}},
      {"empty body", "", false, {}},
      {"blanks only", " \r\n", false, {}},
      {"the token alone", "VIDIRAZ2015|", true, {}},
      {"surrounding line breaks are trimmed", "\r\nVIDIRAZ2015|1;0;ana;ana;M;\\\\files\\m|\r\n", true,
       {{"M", "\\\\files\\m"}}},
      {"lower-case letter is upper-cased", "VIDIRAZ2015|1;0;ana;ana;k;\\\\files\\k", true, {{"K", "\\\\files\\k"}}},
      {"letters outside J to Z are skipped", "VIDIRAZ2015|1;0;ana;ana;D;\\\\d|2;0;ana;ana;I;\\\\i|3;0;ana;ana;Z;\\\\z",
       true, {{"Z", "\\\\z"}}},
      {"group record of 8 fields", "VIDIRAZ2015|7;1;;staff;S;\\\\files\\staff;1;0|", true,
       {{"S", "\\\\files\\staff"}}},
      {"fewer than 6 fields or an empty letter are skipped", "VIDIRAZ2015|1;0;ana;ana;K|2;0;ana;ana;;\\\\e|3;0;ana;ana;N;",
       true, {{"N", ""}}},
      {"the whole letter field is kept, the path as received", "VIDIRAZ2015|1;0;ana;ana;kx;\\\\Files\\My Docs ;0",
       true, {{"KX", "\\\\Files\\My Docs "}}},
      {"repeated letters are all listed, in answer order", "VIDIRAZ2015|1;0;a;a;L;\\\\one|2;1;;g;L;\\\\two;1;0", true,
       {{"L", "\\\\one"}, {"L", "\\\\two"}}},
  };
  for (const AnswerCase& c : cases) {
    // A new object for each case, so no drives carry over from the one before.
    TQELNetworkDriveInt list("ana", "server");
    list.fnLoadAnswer(c.body);
    EXPECT_EQ(list.fniValid(), c.valid) << c.what;
    EXPECT_EQ(LoadedDrives(list), c.drives) << c.what;
  }
}

TEST(NetworkDriveList, TakesTheFirst25RecordsOnly) {
  std::string body = "VIDIRAZ2015|";
  DriveRows first25;
  for (int i = 0; i < 30; ++i) {
    // Letters wrap after Z: record 17 is J again and record 24 is Q. The numbered paths keep such
    // repeats apart.
    const std::string letter(1, static_cast<char>('J' + i % 17));
    const std::string path = "\\\\files\\share" + std::to_string(i);
    body += std::to_string(i + 1) + ";0;ana;ana;" + letter + ";" + path + ";0;;;1;0|";
    if (i < 25) first25.emplace_back(letter, path);
  }
  TQELNetworkDriveInt list("ana", "server");
  list.fnLoadAnswer(body);
  EXPECT_TRUE(list.fniValid());
  EXPECT_EQ(LoadedDrives(list), first25);
}

TEST(NetworkDriveList, ANewAnswerReplacesTheOldDrives) {
  TQELNetworkDriveInt list("ana", "server");
  list.fnLoadAnswer("VIDIRAZ2015|1;0;ana;ana;K;\\\\k|2;0;ana;ana;L;\\\\l");
  // The record itself is good; the wrong token alone must empty the list instead of leaving K and
  // L.
  list.fnLoadAnswer("VIDIRAZ2016|1;0;ana;ana;K;\\\\k");
  EXPECT_FALSE(list.fniValid());
  EXPECT_EQ(list.fnDriveCount(), 0);
  EXPECT_EQ(list.fnDriveLetter(0), "");
}

TEST(NetworkDriveList, OutOfRangeIndexGivesEmptyText) {
  TQELNetworkDriveInt list("ana", "server");
  EXPECT_EQ(list.fnDriveCount(), 0);
  EXPECT_FALSE(list.fniValid());
  list.fnLoadAnswer("VIDIRAZ2015|1;0;ana;ana;K;\\\\k");
  // With one drive loaded, 1 is the first index past the end; 25 is the first past the 25-record
  // limit, whose indexes run from 0 to 24.
  for (const int index : {-1, 1, 25, 26}) {
    EXPECT_EQ(list.fnDriveLetter(index), "") << index;
    EXPECT_EQ(list.fnDrivePath(index), "") << index;
  }
}

TEST(NetworkDriveList, UrlCarriesTheUserNamePercentEncoded) {
  EXPECT_EQ(TQELNetworkDriveInt("ana", "files.example.org").fnUrl(),
            "http://files.example.org:2560/drivebyuser.html?username=ana");
  // "&", "#", "+" and blanks would otherwise end or change the query.
  EXPECT_EQ(TQELNetworkDriveInt("ana maria&tipo=1#x+y", "10.0.0.5").fnUrl(),
            "http://10.0.0.5:2560/drivebyuser.html?username=ana%20maria%26tipo%3D1%23x%2By");
  // "é" is two bytes in UTF-8 and each is encoded by itself, while "_", "-", "." and "~" stay as
  // they are. The "_" also ends the \xA9 escape, which would swallow a following hex digit.
  EXPECT_EQ(TQELNetworkDriveInt("jos\xC3\xA9_o-k.~", "srv").fnUrl(),
            "http://srv:2560/drivebyuser.html?username=jos%C3%A9_o-k.~");
}

}  // namespace
}  // namespace tessary
