// The logon client's reading of a drive list answer, which the console shows before the logon.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/client_drives.h"
#include "protocol/record_text.h"

namespace tessary {
namespace {

// Flattens a list into one text with a comma after each record, so that a single comparison covers
// the number, the order and the verdict of the records.
std::string Verdicts(const ClientDriveList& list) {
  std::string text;
  for (const ClientRecord& record : list.records) {
    switch (record.verdict) {
      case RecordVerdict::kTaken: text += record.letter + "=" + record.path; break;
      case RecordVerdict::kTooFewFields: text += "short"; break;
      case RecordVerdict::kNoMappableLetter: text += "letter"; break;
    }
    text += ",";
  }
  return text;
}

// The token counts only in its exact case. A body that ends in "|" leaves an empty last piece,
// which is reported as short: "1;0;a;a;k;\\k|" gives "K=\\k,short,". The letter field is raised to
// upper case but not trimmed, so " K" is no mappable letter. Blanks around the whole body go,
// while those inside a path stay.
TEST(ClientDrives, RecordVerdicts) {
  const struct {
    const char* body;
    bool valid;
    const char* verdicts;
  } cases[] = {
      {"", false, ""},
      {"vidiraz2015|1;0;a;a;K;\\\\k|", false, ""},
      {"VIDIRAZ2015|1;0;a;a;k;\\\\k|", true, "K=\\\\k,short,"},
      {"VIDIRAZ2015|1;0;a;a;D;\\\\d|2;1;g;g;Z; \\\\z |", true, "letter,Z= \\\\z ,short,"},
      {"VIDIRAZ2015|1;0;a;a;;\\\\e|2;0;a;a;K|3;0;a;a; K;\\\\b", true, "letter,short,letter,"},
      {"  VIDIRAZ2015|1;0;a;a;kx;\\\\kx  ", true, "KX=\\\\kx,"},
  };
  for (const auto& c : cases) {
    const ClientDriveList list = fnReadClientDrives(c.body);
    EXPECT_EQ(list.valid, c.valid) << c.body;
    EXPECT_EQ(Verdicts(list), c.verdicts) << c.body;
  }
}

TEST(ClientDrives, OnlyTheFirst25RecordsAreConsidered) {
  std::string body = "VIDIRAZ2015|";
  // Each path carries its record's number, so the last path kept shows that records 26 to 30 were
  // dropped from the end.
  for (int i = 1; i <= 30; ++i) body += std::to_string(i) + ";0;a;a;K;\\\\p" + std::to_string(i) + "|";
  const ClientDriveList list = fnReadClientDrives(body);
  ASSERT_EQ(list.records.size(), 25u);
  EXPECT_EQ(list.records.back().path, "\\\\p25");
  EXPECT_EQ(list.records.back().position, 25u);
}

TEST(ClientDrives, TheFirstDriveOfALetterConnectsIt) {
  const ClientDriveList list =
      fnReadClientDrives("VIDIRAZ2015|1;0;a;a;K;\\\\own|2;0;a;a;m;  |3;1;g;g;k ;\\\\group|4;1;g;g;M;\\\\m|");
  const std::vector<PlannedConnection> plan = fnPlanConnections(list);
  // Four entries for five pieces: the empty piece after the last "|" gets no place in the plan.
  ASSERT_EQ(plan.size(), 4u);
  EXPECT_EQ(plan[0].connection->local_name, "K:");
  EXPECT_FALSE(plan[0].taken_by);
  EXPECT_FALSE(plan[1].connection) << "an empty path connects nothing and takes no letter";
  EXPECT_EQ(plan[2].connection->local_name, "K:");
  // "k " means the same device as "K", so the later drive still has its connection but names drive
  // 1 as the holder of the letter.
  EXPECT_EQ(plan[2].taken_by, 1u);
  EXPECT_EQ(plan[3].connection->path, "\\\\m");
  EXPECT_FALSE(plan[3].taken_by);
}

TEST(ClientDrives, UncarriableCharacters) {
  // With both separators present, the first one in the text is returned.
  EXPECT_EQ(fnUncarriableCharacter("\\\\fs\\a;b|c"), ';');
  EXPECT_EQ(fnUncarriableCharacter("pass|word"), '|');
  EXPECT_EQ(fnUncarriableCharacter("\\\\fs\\a & b #%+"), std::nullopt);
}

}  // namespace
}  // namespace tessary
