#pragma once
// What the logon clients reported of their last runs (protocol/logon_report.h), as the console shows
// it: the users whose last logon left a drive unconnected, a user's last logon on each machine, and
// how many users newly had a failed drive since the previous look.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "protocol/logon_report.h"

namespace tessary {

enum class LogonResultColumn { kTime, kUser, kMachine, kDrive, kPath, kReason };
inline constexpr int kLogonResultColumnCount = 6;
inline constexpr const char* kLogonResultColumns[kLogonResultColumnCount] = {"Time", "User", "Machine",
                                                                             "Drive", "Path", "Reason"};

// One drive of a user's last logon that was not connected.
struct LogonResultRow {
  std::string user;  // the user it opens
  std::string cells[kLogonResultColumnCount];
};

// A drive failed when it was not connected, for whatever reason.
bool fniDriveFailed(const LogonReportDrive& drive);

// What became of a drive, in words: "Connected", "Server unreachable", "Refused by the server:
// ERROR_BAD_NET_NAME (67)", "Skipped: the letter is in use", ...
std::string fnDriveResultText(const LogonReportDrive& drive);

// Each user's last logon: of the user's reports (one per machine) the newest; of two equally new,
// the one the list names first (the server lists newest first). In the order of the list.
std::vector<const StoredLogonReport*> fnLastLogons(const std::vector<StoredLogonReport>& reports);

// One row per failed drive of each user's last logon that has one, newest logon first, the drives
// of one logon in the run's order. The time in local time (fnMessageTimeText), the drive as "L:".
std::vector<LogonResultRow> fnFailedLogonRows(const std::vector<StoredLogonReport>& reports);

// The view's line above its rows: "No user's last logon had a failed drive", or "2 users had 3
// failed drives at their last logon; double-click a row to open its user".
std::string fnLogonResultsSummary(const std::vector<LogonResultRow>& rows);

// The info panel's line for `user`: the last logon on each machine, newest first, as "PC01,
// 18/Dec/26 08:12:00, 3 connected, 1 failed", joined by "; ", at most kSummaryMachines of them and
// then "(+N more)". Empty when the user has no report.
inline constexpr std::size_t kSummaryMachines = 3;
std::string fnUserLogonSummary(const std::vector<StoredLogonReport>& reports, const std::string& user);

// Remembers which users' last logons had a failed drive at the previous look, so that each look
// tells how many users newly had one: a user counts when the last logon now is one with a failed
// drive that the previous look did not see (another report, or a report it saw without a failure).
// The first look counts every user whose last logon had a failed drive.
class TFailedLogonWatch {
 public:
  // The number of such users in `reports`; then remembers them for the next look.
  std::size_t fnNewlyFailed(const std::vector<StoredLogonReport>& reports);
  // Whether a look was taken.
  bool fniLooked() const { return looked_; }

 private:
  using LogonKey = std::tuple<std::string, std::string, std::int64_t>;  // user, machine, reported
  std::set<LogonKey> failed_;
  bool looked_ = false;
};

}  // namespace tessary
