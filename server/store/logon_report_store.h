#pragma once
// The latest logon report of each user on each machine, in the table tlbLogonReport beside
// tlbNetDrive (report_table.h). A report replaces the one before it for the same user and machine;
// reports older than the retention are removed at each store and never listed. The table is made
// when missing at its first use, so a database made before reports existed gains it.
//
// Thread-safety: every operation may be called from any thread. Errors: EStoreError with the
// database's message.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/logon_report.h"
#include "server/store/report_table.h"

namespace tessary {

// The table in the assignment store's SQLite file `database_path`, which must exist at the first use.
// Has a connection of its own to the file, opened at the first use.
std::unique_ptr<ReportTable> fnMakeSqliteReportTable(std::string database_path);

class LogonReportStore {
 public:
  // Reports kept in the SQLite file `database_path` (fnMakeSqliteReportTable).
  LogonReportStore(std::string database_path, int retention_days);
  // Reports kept in `table` for `retention_days` days (at least 1).
  LogonReportStore(std::unique_ptr<ReportTable> table, int retention_days);
  ~LogonReportStore();
  LogonReportStore(const LogonReportStore&) = delete;
  LogonReportStore& operator=(const LogonReportStore&) = delete;

  // Keeps `report`, received at `now` (seconds since 1970, UTC), in place of the last one of its user
  // and machine, and removes every report older than the retention.
  void fnStoreReport(const LogonReport& report, std::int64_t now);

  // The reports received within the retention before `now`, newest first (then by user and machine).
  std::vector<StoredLogonReport> fnListReports(std::int64_t now);

  int RetentionDays() const { return retention_days_; }

 private:
  std::int64_t OldestKept(std::int64_t now) const;

  const std::unique_ptr<ReportTable> table_;
  const int retention_days_;
  std::mutex mutex_;  // one use of table_ at a time
};

}  // namespace tessary
