// The effective drives table from answers the real server does not give: the client's limit of
// records and malformed records.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "console/core/effective_drives.h"

namespace tessary {
namespace {

std::string Records(int count) {
  std::string body = "VIDIRAZ2015|";
  for (int i = 1; i <= count; ++i) body += std::to_string(i) + ";0;u;u;K;\\\\p" + std::to_string(i) + "|";
  return body;
}

TEST(EffectiveDrives, TheClientsLimitOfRecords) {
  const struct {
    int records;
    bool ignored;
  } cases[] = {{24, false}, {25, false}, {26, true}};
  for (const auto& c : cases) {
    const EffectiveDrives drives = fnEffectiveDrives("u", Records(c.records));
    EXPECT_EQ(drives.summary.find("Records after the 25th are ignored.") != std::string::npos, c.ignored) << c.records;
    // K: from the first record, then one "loses" row per further record the client considers.
    EXPECT_EQ(drives.rows.size(), 17u + static_cast<std::size_t>(std::min(c.records, 25) - 1)) << c.records;
  }
}

TEST(EffectiveDrives, MalformedRecordsAreSkippedRows) {
  const EffectiveDrives drives = fnEffectiveDrives("u", "VIDIRAZ2015|1;0;u;u;K|2;0;u;u;kx;\\\\kx|3;0;u;u;L;  |");
  ASSERT_EQ(drives.rows.size(), 17u + 3u);
  EXPECT_EQ(drives.rows[17].cells[4], "skipped: fewer than 6 fields");
  EXPECT_EQ(drives.rows[18].cells[4], "fails: KX: is no drive");
  EXPECT_EQ(drives.rows[19].cells[4], "nothing: empty letter or path");
  EXPECT_EQ(drives.summary, "At logon the client removes the network drives on J: to Z: and connects 0 drive(s) for u.");
}

}  // namespace
}  // namespace tessary
