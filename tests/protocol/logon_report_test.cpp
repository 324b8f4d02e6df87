/*
 * Checks the two text forms of a logon report: the query that holds one report, and the record
 * text in which drives and lists of reports are kept. The tests write a report, read it back and
 * compare the drives, then feed the readers malformed text, which they must refuse with
 * std::invalid_argument. The sample drives are shared and constant, so a test that needs other
 * values copies them first.
 */
#include "protocol/logon_report.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "protocol/query.h"

namespace tessary {
namespace {

// The second path contains "&letra=Z", which would begin another drive if it were written without
// escaping. The third code is the largest 32-bit value.
const std::vector<LogonReportDrive> kDrives = {
    {"K", "\\\\files\\k y \xC3\xA9", LogonDriveResult::kConnected, 0},
    {"L", "\\\\down\\l&letra=Z", LogonDriveResult::kServerUnreachable, 0},
    {"M", "\\\\files\\m", LogonDriveResult::kRefused, 4294967295u},
    {"N", "", LogonDriveResult::kNoLetterOrPath, 0},
};

TEST(LogonReport, QueryReadsBackAsTheReport) {
  const LogonReport report{"ana maria", "PC-01", kDrives};
  const std::string query = fnLogonReportQuery(report, 8000);
  const LogonReport read = fnReadLogonReport(fnParseQuery(query));
  EXPECT_EQ(read.username, "ana maria");
  EXPECT_EQ(read.machine, "PC-01");
  EXPECT_EQ(read.drives, kDrives);
}

TEST(LogonReport, QueryKeepsWithinItsLengthByLeavingOutTheLastDrives) {
  const LogonReport report{"ana", "pc01", kDrives};
  const std::string whole = fnLogonReportQuery(report, 8000);
  // One character less than the whole costs the entire last drive: a drive is left out, never cut
  // in the middle, so the rest still parses.
  const std::string cut = fnLogonReportQuery(report, whole.size() - 1);
  EXPECT_LE(cut.size(), whole.size() - 1);
  EXPECT_EQ(fnReadLogonReport(fnParseQuery(cut)).drives,
            std::vector<LogonReportDrive>(kDrives.begin(), kDrives.end() - 1));
  EXPECT_TRUE(fnReadLogonReport(fnParseQuery(fnLogonReportQuery(report, 10))).drives.empty());
}

// "letra" opens a drive, so a path or result before it belongs to none. Result words must match in
// case, and 4294967296 is one more than a code can hold. The last query repeats a drive 26 times
// and is refused for their number.
TEST(LogonReport, MalformedQueriesAreRefused) {
  std::string many = "username=ana&machine=pc";
  for (int i = 0; i < 26; ++i) many += "&letra=K&ruta=p&result=connected&code=0";
  const std::string refused[] = {
      "username=ana&ruta=x&letra=K",
      "username=ana&result=connected",
      "username=ana&letra=K&result=Connected",
      "username=ana&letra=K&result=gone",
      "username=ana&letra=K&code=-1",
      "username=ana&letra=K&code=4294967296",
      "username=ana&letra=K&code=12345678901",
      "username=ana&letra=K&code=",
      "username=ana&letra=K&code=1x",
      many,
  };
  for (const std::string& query : refused) {
    EXPECT_THROW(fnReadLogonReport(fnParseQuery(query)), std::invalid_argument) << query;
  }
}

TEST(LogonReport, StoredDrivesAndTheListReadBack) {
  std::vector<LogonReportDrive> drives(kDrives.begin(), kDrives.end());
  drives[1].path = "\\\\down\\l";
  EXPECT_EQ(fnReadReportDrivesText(fnReportDrivesText(drives)), drives);
  EXPECT_TRUE(fnReadReportDrivesText("").empty());
  // The first text lacks the path field, the second the closing "|".
  EXPECT_THROW(fnReadReportDrivesText("K;connected;0|"), std::invalid_argument);
  EXPECT_THROW(fnReadReportDrivesText("K;connected;0;p"), std::invalid_argument);

  const std::vector<StoredLogonReport> reports = {{{"ana", "pc01", drives}, 1800000000},
                                                  {{"luis", "pc02", {}}, 1799999999}};
  const std::string body = fnLogonReportListText(reports);
  EXPECT_EQ(body.substr(0, body.find('|') + 1), "ana;pc01;1800000000;K;connected;0;\\\\files\\k y \xC3\xA9|");
  // A report without drives still writes one record, with its four drive fields empty; otherwise
  // the logon would vanish from the list.
  EXPECT_NE(body.find("|luis;pc02;1799999999;;;;|"), std::string::npos) << body;
  const std::vector<StoredLogonReport> read = fnReadLogonReportList(body);
  // Each of ana's four drives is a record that repeats user, machine and time; reading joins them
  // into one report again, hence two reports from five records.
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].report.username, "ana");
  EXPECT_EQ(read[0].reported, 1800000000);
  EXPECT_EQ(read[0].report.drives, drives);
  EXPECT_EQ(read[1].report.machine, "pc02");
  EXPECT_TRUE(read[1].report.drives.empty());
  EXPECT_THROW(fnReadLogonReportList("ana;pc01;x;;;;|"), std::invalid_argument);
  EXPECT_THROW(fnReadLogonReportList("ana;pc01;1|"), std::invalid_argument);
}

}  // namespace
}  // namespace tessary
