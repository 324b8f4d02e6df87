/*
 * Turns stored logon reports into table rows, summary lines and a count of new failures.
 * fnLastLogons picks one report per user, and both the failed rows and the watch start from it,
 * while fnUserLogonSummary looks at all reports of its user. The pointers passed between these
 * functions point into the caller's vector, so it must stay unchanged while they are in use.
 */
#include "console/core/logon_results.h"

#include <algorithm>
#include <map>

#include "console/core/message_log.h"
#include "protocol/connection_result.h"

namespace tessary {
namespace {

std::size_t CountFailed(const LogonReport& report) {
  return static_cast<std::size_t>(std::count_if(report.drives.begin(), report.drives.end(), fniDriveFailed));
}

// Stable, so reports of the same second keep the list's order.
void SortNewestFirst(std::vector<const StoredLogonReport*>& reports) {
  std::stable_sort(reports.begin(), reports.end(),
                   [](const StoredLogonReport* a, const StoredLogonReport* b) { return a->reported > b->reported; });
}

}  // namespace

bool fniDriveFailed(const LogonReportDrive& drive) { return drive.result != LogonDriveResult::kConnected; }

std::string fnDriveResultText(const LogonReportDrive& drive) {
  switch (drive.result) {
    case LogonDriveResult::kConnected: return "Connected";
    case LogonDriveResult::kServerUnreachable: return "Server unreachable";
    case LogonDriveResult::kRefused:
      return "Refused by the server: " + std::string(fnConnectionResultName(drive.code)) + " (" +
             std::to_string(drive.code) + ")";
    case LogonDriveResult::kLetterInUse: return "Skipped: the letter is in use";
    case LogonDriveResult::kNoLetterOrPath: return "Skipped: no letter or path";
    case LogonDriveResult::kOutOfTime: return "Skipped: the logon's time ran out";
    case LogonDriveResult::kDriveLayerFailed: return "Skipped: the drive services failed";
  }
  // Reached only by a result value that matches no case above, such as a number cast to the enum.
  return "Unknown";
}

std::vector<const StoredLogonReport*> fnLastLogons(const std::vector<StoredLogonReport>& reports) {
  std::map<std::string, const StoredLogonReport*> last;
  for (const StoredLogonReport& stored : reports) {
    // A reference to the map's own slot, which operator[] creates as null for a user not met
    // before, so assigning to it updates the map. The strict comparison keeps the earlier entry on
    // a tie: of reports at 100, 200 and 200, the second stays.
    const StoredLogonReport*& newest = last[stored.report.username];
    if (newest == nullptr || stored.reported > newest->reported) newest = &stored;
  }
  std::vector<const StoredLogonReport*> logons;
  // The map is ordered by user name, so a second pass over the input restores the list's order.
  // Comparing addresses instead of times picks exactly one report per user even when two are
  // equally new.
  for (const StoredLogonReport& stored : reports) {
    if (last[stored.report.username] == &stored) logons.push_back(&stored);
  }
  return logons;
}

std::vector<LogonResultRow> fnFailedLogonRows(const std::vector<StoredLogonReport>& reports) {
  std::vector<const StoredLogonReport*> logons = fnLastLogons(reports);
  SortNewestFirst(logons);
  std::vector<LogonResultRow> rows;
  for (const StoredLogonReport* stored : logons) {
    const std::string time = fnMessageTimeText(static_cast<std::time_t>(stored->reported));
    for (const LogonReportDrive& drive : stored->report.drives) {
      if (!fniDriveFailed(drive)) continue;
      rows.push_back(LogonResultRow{stored->report.username,
                                    {time, stored->report.username, stored->report.machine, drive.letter + ":",
                                     drive.path, fnDriveResultText(drive)}});
    }
  }
  return rows;
}

std::string fnLogonResultsSummary(const std::vector<LogonResultRow>& rows) {
  if (rows.empty()) return "No user's last logon had a failed drive";
  std::set<std::string> users;
  // Rows are per drive, so a user with two failed drives has two rows but is counted once.
  for (const LogonResultRow& row : rows) users.insert(row.user);
  const auto count = [](std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  return count(users.size(), "user", "users") + " had " + count(rows.size(), "failed drive", "failed drives") +
         " at their last logon; double-click a row to open its user";
}

std::string fnUserLogonSummary(const std::vector<StoredLogonReport>& reports, const std::string& user) {
  std::vector<const StoredLogonReport*> own;
  for (const StoredLogonReport& stored : reports) {
    if (stored.report.username == user) own.push_back(&stored);
  }
  SortNewestFirst(own);
  std::string text;
  for (std::size_t i = 0; i < own.size() && i < kSummaryMachines; ++i) {
    const LogonReport& report = own[i]->report;
    const std::size_t failed = CountFailed(report);
    if (!text.empty()) text += "; ";
    text += (report.machine.empty() ? std::string("(no machine name)") : report.machine) + ", " +
            fnMessageTimeText(static_cast<std::time_t>(own[i]->reported)) + ", " +
            std::to_string(report.drives.size() - failed) + " connected, " + std::to_string(failed) + " failed";
  }
  // With five reports the loop writes three and this adds "(+2 more)".
  if (own.size() > kSummaryMachines) text += " (+" + std::to_string(own.size() - kSummaryMachines) + " more)";
  return text.empty() ? text : "Last logon: " + text;
}

// Collects the failed last logons as keys and counts those absent from the previous set, so a
// second call with the same reports returns 0. The report time is part of the key: a user who
// fails again in a newer report counts again.
std::size_t TFailedLogonWatch::fnNewlyFailed(const std::vector<StoredLogonReport>& reports) {
  std::set<LogonKey> failed;
  for (const StoredLogonReport* stored : fnLastLogons(reports)) {
    if (CountFailed(stored->report) != 0) {
      failed.emplace(stored->report.username, stored->report.machine, stored->reported);
    }
  }
  const std::size_t newly = static_cast<std::size_t>(
      std::count_if(failed.begin(), failed.end(), [this](const LogonKey& key) { return !failed_.contains(key); }));
  // Replaced only after the count, whose predicate reads the previous set. Users whose last logon
  // no longer has a failed drive drop out here.
  failed_ = std::move(failed);
  looked_ = true;
  return newly;
}

}  // namespace tessary
