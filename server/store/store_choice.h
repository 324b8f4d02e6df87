#pragma once
// The databases the server's `store` setting chooses for the assignments and the logon reports:
//   empty      the SQLite file "netdrivebd.db3" of the system folder (the default);
//   postgresql://...  (or postgres://...) a PostgreSQL database, as libpq reads such an address;
//              what it leaves out comes from the libpq environment (PGHOST, PGUSER, PGPASSFILE, ...),
//              so "postgresql://" alone takes everything from there.
// The Windows server keeps the SQLite file only. Nothing is opened here.

#include <memory>
#include <string>
#include <string_view>

#include "server/store/report_table.h"
#include "server/store/store_backend.h"

namespace tessary {

// Throws EStoreError, without repeating the setting (it may hold a password), when it names no
// database this server can use.
std::unique_ptr<StoreBackend> fnMakeStoreBackend(std::string_view setting, const std::string& sqlite_path);
std::unique_ptr<ReportTable> fnMakeReportTable(std::string_view setting, const std::string& sqlite_path);

// Stores that cannot be used, for a setting that could not be read or used: every operation throws
// EStoreError with `reason`, their opening too, so the server logs it and answers with its failure.
std::unique_ptr<StoreBackend> fnUnusableStoreBackend(std::string reason);
std::unique_ptr<ReportTable> fnUnusableReportTable(std::string reason);

}  // namespace tessary
