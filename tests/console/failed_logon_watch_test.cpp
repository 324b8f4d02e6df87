// Which users newly had a failed drive at their last logon, look after look, against a plain
// reference model; built with ASan and UBSan.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "console/core/logon_results.h"

namespace tessary {
namespace {

using R = LogonDriveResult;

StoredLogonReport Report(std::string user, std::string machine, std::int64_t reported,
                         std::vector<LogonReportDrive> drives) {
  return StoredLogonReport{LogonReport{std::move(user), std::move(machine), std::move(drives)}, reported};
}

// The plain reference: per user the report with the greatest time (the first listed of equals),
// failing when a drive is not connected; "new" when the previous look did not see that very report
// failing.
struct WatchModel {
  std::vector<std::string> previous;  // "user|machine|time" of failing last logons

  std::size_t Look(const std::vector<StoredLogonReport>& reports) {
    std::vector<std::string> now;
    for (const StoredLogonReport& candidate : reports) {
      bool last = true;
      for (const StoredLogonReport& other : reports) {
        if (other.report.username != candidate.report.username) continue;
        if (other.reported > candidate.reported) last = false;
        if (other.reported == candidate.reported && &other < &candidate) last = false;
      }
      bool failing = false;
      for (const LogonReportDrive& drive : candidate.report.drives) failing |= drive.result != R::kConnected;
      if (last && failing) {
        now.push_back(candidate.report.username + "|" + candidate.report.machine + "|" +
                      std::to_string(candidate.reported));
      }
    }
    std::size_t newly = 0;
    for (const std::string& key : now) newly += std::find(previous.begin(), previous.end(), key) == previous.end();
    previous = now;
    return newly;
  }
};

// Random runs of a server's store (each user and machine keeps its latest report, some reports
// expire) looked at between logons; after every look the watch and the model agree.
TEST(FailedLogonWatch, NewlyFailingUsersAgreeWithAPlainModel) {
  std::mt19937 random(20261218);
  for (int run = 0; run < 200; ++run) {
    std::map<std::pair<std::string, std::string>, StoredLogonReport> store;
    TFailedLogonWatch watch;
    WatchModel model;
    std::int64_t now = 1000;
    for (int step = 0; step < 40; ++step) {
      const int logons = std::uniform_int_distribution<int>(0, 4)(random);
      for (int i = 0; i < logons; ++i) {
        const std::string user = "u" + std::to_string(std::uniform_int_distribution<int>(1, 4)(random));
        const std::string machine = "m" + std::to_string(std::uniform_int_distribution<int>(1, 3)(random));
        std::vector<LogonReportDrive> drives;
        for (int d = std::uniform_int_distribution<int>(0, 3)(random); d > 0; --d) {
          const bool failed = std::uniform_int_distribution<int>(0, 2)(random) == 0;
          drives.push_back(LogonReportDrive{"K", "\\\\fs\\k", failed ? R::kServerUnreachable : R::kConnected, 0});
        }
        now += std::uniform_int_distribution<int>(0, 1)(random);  // several reports may share a second
        store[{user, machine}] = Report(user, machine, now, drives);
      }
      if (std::uniform_int_distribution<int>(0, 9)(random) == 0 && !store.empty()) store.erase(store.begin());
      std::vector<StoredLogonReport> list;
      for (const auto& [key, stored] : store) list.push_back(stored);
      std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.reported > b.reported; });
      ASSERT_EQ(watch.fnNewlyFailed(list), model.Look(list)) << "run " << run << " step " << step;
      ASSERT_TRUE(watch.fniLooked());
    }
  }
}

}  // namespace
}  // namespace tessary
