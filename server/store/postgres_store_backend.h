#pragma once
// The store in a PostgreSQL database, for sites whose servers share one store. The table tlbNetDrive
// has the SQLite table's columns in the same order, as types that hold the same values: BIGINT for
// the integers (SQLite's are 64 bits), TEXT for the texts (SQLite keeps a CHAR(n) value whole, of any
// length), ids from the column's own sequence, never given twice. Every change is committed, with
// synchronous_commit on, before it is acknowledged.

#include <memory>
#include <string>

#include "server/store/report_table.h"
#include "server/store/store_backend.h"

namespace tessary {

// The database `conninfo` names (a postgresql:// address or key=value words; what it leaves out comes
// from the libpq environment: PGHOST, PGUSER, PGPASSFILE, ...). Connects at fnOpen.
std::unique_ptr<StoreBackend> fnMakePostgresStoreBackend(std::string conninfo);

// The logon reports' table tlbLogonReport in the same database, made or checked at its first use.
std::unique_ptr<ReportTable> fnMakePostgresReportTable(std::string conninfo);

}  // namespace tessary
