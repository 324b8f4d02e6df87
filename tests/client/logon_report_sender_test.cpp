// The report of a logon run as the client sends it.
#include "client/logon_report_sender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/query.h"

namespace tessary {
namespace {

// The report a URL carries, read back by the server's own reader.
LogonReport ReportInUrl(const std::string& url) {
  // EXPECT rather than ASSERT, which needs a function returning nothing. After a wrong prefix the
  // cut still runs, and it throws if the URL is shorter than the prefix.
  const std::string prefix = "http://fs-logon:2560/logonreport.html?";
  EXPECT_EQ(url.substr(0, prefix.size()), prefix);
  return fnReadLogonReport(fnParseQuery(url.substr(prefix.size())));
}

TEST(LogonReportSender, EachOutcomeBecomesItsResultWithTheCodeOfARefusalOnly) {
  const struct {
    TDriveOutcome outcome;
    LogonDriveResult result;
    std::uint32_t code;
  } cases[] = {
      {TDriveOutcome::kConnected, LogonDriveResult::kConnected, 0},
      {TDriveOutcome::kServerUnreachable, LogonDriveResult::kServerUnreachable, 0},
      {TDriveOutcome::kRefused, LogonDriveResult::kRefused, 67},
      {TDriveOutcome::kSkippedLetterInUse, LogonDriveResult::kLetterInUse, 0},
      {TDriveOutcome::kSkippedNoLetterOrPath, LogonDriveResult::kNoLetterOrPath, 0},
      {TDriveOutcome::kSkippedOutOfTime, LogonDriveResult::kOutOfTime, 0},
      {TDriveOutcome::kSkippedDriveLayerFailed, LogonDriveResult::kDriveLayerFailed, 0},
  };
  // Every case goes in with code 67, so a row expecting 0 shows that the code was dropped.
  for (const auto& c : cases) {
    // A code the run did not get from a refusal is never passed on.
    const LogonReport report = fnLogonReportOf({TDriveResult{"K", "\\\\fs\\k", c.outcome, 67}}, "ana", "PC01");
    ASSERT_EQ(report.drives.size(), 1u);
    EXPECT_EQ(report.drives[0], (LogonReportDrive{"K", "\\\\fs\\k", c.result, c.code})) << fnDriveResultToken(c.result);
  }
}

TEST(LogonReportSender, ReportCarriesWhoWhereAndEveryDriveInOrderAsTheServerReadsIt) {
  // A letter field may be longer than one letter; the server takes only the letter itself.
  const std::vector<TDriveResult> drives = {
      {"KX", "\\\\fs01\\ana & co", TDriveOutcome::kConnected, 0},
      {"L", "\\\\fs02\\dead#1", TDriveOutcome::kServerUnreachable, 0},
      {"M", "", TDriveOutcome::kSkippedNoLetterOrPath, 0},
      {"N", "\\\\fs03\\n", TDriveOutcome::kRefused, 1203},
  };
  // A bare "&" would split "ana & co" into two parameters and a bare "#" would begin a fragment,
  // so both must come back from the encoded URL intact. M has no path but must still be listed,
  // ahead of N.
  const LogonReport report = ReportInUrl(fnLogonReportUrl("fs-logon", fnLogonReportOf(drives, "ana maria", "PC-01")));

  EXPECT_EQ(report.username, "ana maria");
  EXPECT_EQ(report.machine, "PC-01");
  const std::vector<LogonReportDrive> expected = {
      {"K", "\\\\fs01\\ana & co", LogonDriveResult::kConnected, 0},
      {"L", "\\\\fs02\\dead#1", LogonDriveResult::kServerUnreachable, 0},
      {"M", "", LogonDriveResult::kNoLetterOrPath, 0},
      {"N", "\\\\fs03\\n", LogonDriveResult::kRefused, 1203},
  };
  EXPECT_EQ(report.drives, expected);
}

TEST(LogonReportSender, ReportOfManyLongPathsStaysWithinTheRequestLineAndKeepsTheFirstDrives) {
  std::vector<TDriveResult> drives;
  // J to Z gives 17 drives with paths of 408 characters (8 + 400), 6936 in all before encoding;
  // the test needs this to exceed the limit.
  for (char letter = 'J'; letter <= 'Z'; ++letter) {
    drives.push_back(TDriveResult{std::string(1, letter), "\\\\files\\" + std::string(400, letter),
                                  TDriveOutcome::kServerUnreachable, 0});
  }
  const std::string url = fnLogonReportUrl("fs-logon", fnLogonReportOf(drives, "ana", "PC01"));
  const LogonReport report = ReportInUrl(url);

  // Counts only what follows the "?", which stands at index 37 here, so the first 38 characters
  // are left out.
  EXPECT_LE(url.size() - url.find('?') - 1, kMaxReportQueryLength);
  // Between 6 and 16 of the 17 drives must remain. A different limit or path length can move the
  // count out of that range.
  ASSERT_GT(report.drives.size(), 5u);
  ASSERT_LT(report.drives.size(), drives.size());
  // Each path repeats its own letter, so a match by index shows that drives are dropped from the
  // end only.
  for (std::size_t i = 0; i < report.drives.size(); ++i) EXPECT_EQ(report.drives[i].path, drives[i].sPath);
}

}  // namespace
}  // namespace tessary
