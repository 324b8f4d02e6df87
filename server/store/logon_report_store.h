#pragma once
// The latest logon report of each user on each machine, in the table tlbLogonReport of the
// assignment store's database file, beside tlbNetDrive. A report replaces the one before it for the
// same user and machine; reports older than the retention are removed at each store and never
// listed. Has a connection of its own to the file, opened (and the table made when missing) at its
// first use, so a database made before reports existed gains the table.
//
// Thread-safety: every operation may be called from any thread. Errors: EStoreError with the
// database's message.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/logon_report.h"

namespace tessary {

class SqliteDatabase;

class LogonReportStore {
 public:
  // `database_path`: the assignment store's file, which must exist at the first use. Reports are kept
  // `retention_days` days (at least 1).
  LogonReportStore(std::string database_path, int retention_days);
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
  SqliteDatabase& Opened();  // under mutex_

  const std::string database_path_;
  const int retention_days_;
  std::mutex mutex_;
  std::unique_ptr<SqliteDatabase> database_;
};

}  // namespace tessary
