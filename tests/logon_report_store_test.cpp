/*
 * Pins down how the drive reports of logons are kept in the same database file as the assignments.
 * The fixture activates an assignment store in a temporary folder; each test then opens report
 * stores on that store's path, writes reports with chosen times and reads them back as of kNow.
 * Since every time is passed in, ages are exact and no test has to wait.
 */
#include "server/store/logon_report_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "server/store/assignment_store.h"
#include "system/archivo_log.h"
#include "tests/temp_dir.h"

namespace tessary {
namespace {

constexpr std::int64_t kDay = 24 * 60 * 60;
constexpr std::int64_t kNow = 1'800'000'000;

LogonReport Report(const std::string& user, const std::string& machine, std::vector<LogonReportDrive> drives) {
  return LogonReport{user, machine, std::move(drives)};
}

class LogonReportStoreTest : public ::testing::Test {
 protected:
  LogonReportStoreTest() { assignments_.fnActivarAlmacenamiento(); }

  // The order of these members matters: log_ takes its path from dir_, and assignments_ takes
  // both, so each must be built after what it uses and destroyed before it.
  TempDir dir_;
  TArchivoLog log_{dir_.dir() + "netdrivebd.log"};
  AssignmentStore assignments_{dir_.dir(), log_};
};

TEST_F(LogonReportStoreTest, KeepsTheLatestReportOfEachUserAndMachineNewestFirst) {
  LogonReportStore store(assignments_.DatabasePath(), 30);
  const LogonReportDrive live{"K", "\\\\files\\k", LogonDriveResult::kConnected, 0};
  const LogonReportDrive dead{"L", "\\\\down\\l", LogonDriveResult::kServerUnreachable, 0};
  const LogonReportDrive refused{"M", "\\\\files\\m", LogonDriveResult::kRefused, 67};
  store.fnStoreReport(Report("ana", "pc01", {live, dead}), kNow - 300);
  store.fnStoreReport(Report("ana", "pc02", {refused}), kNow - 200);
  store.fnStoreReport(Report("luis", "pc01", {}), kNow - 100);
  store.fnStoreReport(Report("ana", "pc01", {live}), kNow - 50);  // replaces the first

  const std::vector<StoredLogonReport> listed = store.fnListReports(kNow);
  // Four stores leave three rows because user and machine together are the key. By time they are
  // ana/pc01 (-50), luis/pc01 (-100) and ana/pc02 (-200), which is the order expected below.
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].report.username, "ana");
  EXPECT_EQ(listed[0].report.machine, "pc01");
  EXPECT_EQ(listed[0].reported, kNow - 50);
  // The first report of ana/pc01 had two drives, so one drive here shows that the new list
  // replaces the old one and is not merged into it.
  ASSERT_EQ(listed[0].report.drives.size(), 1u);
  EXPECT_EQ(listed[0].report.drives[0].path, "\\\\files\\k");
  EXPECT_EQ(listed[1].report.username, "luis");
  EXPECT_TRUE(listed[1].report.drives.empty());
  EXPECT_EQ(listed[2].report.machine, "pc02");
  ASSERT_EQ(listed[2].report.drives.size(), 1u);
  EXPECT_EQ(listed[2].report.drives[0].result, LogonDriveResult::kRefused);
  EXPECT_EQ(listed[2].report.drives[0].code, 67u);

  // Another keeper of the same file (a restart) finds them all.
  LogonReportStore again(assignments_.DatabasePath(), 30);
  EXPECT_EQ(again.fnListReports(kNow).size(), 3u);
}

TEST_F(LogonReportStoreTest, ReportsOlderThanTheRetentionAreNeitherListedNorKept) {
  LogonReportStore store(assignments_.DatabasePath(), 2);
  // With a retention of 2 days the limit is kNow - 2 * kDay. A report exactly on it still counts,
  // so "edge" stays and "old", at 3 days, goes.
  store.fnStoreReport(Report("old", "pc01", {}), kNow - 3 * kDay);
  store.fnStoreReport(Report("edge", "pc01", {}), kNow - 2 * kDay);
  store.fnStoreReport(Report("new", "pc01", {}), kNow - kDay);
  std::vector<std::string> users;
  for (const auto& stored : store.fnListReports(kNow)) users.push_back(stored.report.username);
  EXPECT_EQ(users, (std::vector<std::string>{"new", "edge"}));

  // A store removes them for good: a longer retention afterwards does not bring "old" back.
  store.fnStoreReport(Report("newest", "pc01", {}), kNow);
  // Thirty days would cover the three-day-old report, so its absence here means the row was
  // deleted and not just filtered out of the list.
  LogonReportStore longer(assignments_.DatabasePath(), 30);
  users.clear();
  for (const auto& stored : longer.fnListReports(kNow)) users.push_back(stored.report.username);
  EXPECT_EQ(users, (std::vector<std::string>{"newest", "new", "edge"}));
}

TEST_F(LogonReportStoreTest, AssignmentsAreUntouchedAndAMissingFileIsAStoreError) {
  LogonReportStore store(assignments_.DatabasePath(), 30);
  AssignmentValues values;
  values.ndtype = "0";
  values.ndusername = values.ndgroupname = "ana";
  values.ndletter = "K";
  values.ndpath = "\\\\files\\k";
  values.ndcususr = "0";
  assignments_.fnAddAssignment(values);
  store.fnStoreReport(Report("ana", "pc01", {}), kNow);
  EXPECT_EQ(assignments_.fnListActive().size(), 1u);
  assignments_.fnClearStore();
  EXPECT_EQ(store.fnListReports(kNow).size(), 1u) << "clearing the assignments keeps the reports";

  // The store is built outside EXPECT_THROW: a path in a folder that does not exist has to show up
  // as EStoreError on the first use, not in the constructor.
  LogonReportStore nowhere(dir_.dir() + "missing/netdrivebd.db3", 30);
  EXPECT_THROW(nowhere.fnStoreReport(Report("ana", "pc01", {}), kNow), EStoreError);
  EXPECT_THROW(nowhere.fnListReports(kNow), EStoreError);
}

}  // namespace
}  // namespace tessary
