#pragma once
// Where the logon reports are kept: the table tlbLogonReport beside tlbNetDrive, in the SQLite file
// (logon_report_store.h) or the PostgreSQL database (postgres_store_backend.h). Its owner, the
// LogonReportStore, calls it under one lock. Errors: any std::exception with the database's message.

#include <cstdint>
#include <vector>

#include "protocol/logon_report.h"

namespace tessary {

class ReportTable {
 public:
  virtual ~ReportTable() = default;
  // Keeps `report`, received at `received`, in place of the last one of its user and machine, and
  // removes every report received before `oldest_kept`, both in one transaction.
  virtual void fnReplace(const LogonReport& report, std::int64_t received, std::int64_t oldest_kept) = 0;
  // The reports received at or after `oldest_kept`, newest first, then by user and machine (compared
  // byte by byte).
  virtual std::vector<StoredLogonReport> fnList(std::int64_t oldest_kept) = 0;
};

}  // namespace tessary
