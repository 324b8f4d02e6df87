/*
 * Stores and lists logon reports through a ReportTable, one call at a time under the store's
 * mutex. Each call turns the caller's `now` into a cutoff, which the table uses both to delete old
 * rows and to leave them out of listings. The SQLite table opens its connection at the first call
 * and writes a report and the expiry in one transaction. Standard exceptions leave the store as
 * EStoreError.
 */
#include "server/store/logon_report_store.h"

#include <algorithm>
#include <stdexcept>

#include "server/store/assignment_store.h"
#include "server/store/sqlite_database.h"

namespace tessary {
namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr std::int64_t kSecondsPerDay = 24 * 60 * 60;

// IF NOT EXISTS lets every new connection run this. The primary key is what makes INSERT OR
// REPLACE drop the earlier report of the same user and machine.
constexpr char kCreateTable[] =
    "CREATE TABLE IF NOT EXISTS tlbLogonReport ("
    " lrusername TEXT NOT NULL,"
    " lrmachine TEXT NOT NULL,"
    " lrreported INTEGER NOT NULL,"
    " lrdrives TEXT NOT NULL,"
    " PRIMARY KEY (lrusername, lrmachine));"
    "CREATE INDEX IF NOT EXISTS \"indice-informe-fecha\" ON tlbLogonReport (lrreported);";

// Runs `work` and returns its result; an EStoreError passes through as it is, and other standard
// exceptions keep only their message.
template <typename Work>
auto Guarded(Work&& work) {
  try {
    return work();
  } catch (const EStoreError&) {
    throw;
  } catch (const std::exception& error) {
    throw EStoreError(error.what());
  }
}

class SqliteReportTable : public ReportTable {
 public:
  explicit SqliteReportTable(std::string database_path) : database_path_(std::move(database_path)) {}

  void fnReplace(const LogonReport& report, std::int64_t received, std::int64_t oldest_kept) override {
    SqliteDatabase& database = Opened();
    // IMMEDIATE takes SQLite's write lock at the start, so a competing writer delays or fails this
    // statement, before any row has changed.
    database.fnExecute("BEGIN IMMEDIATE");
    try {
      SqliteStatement replace = database.fnPrepare(
          "INSERT OR REPLACE INTO tlbLogonReport (lrusername, lrmachine, lrreported, lrdrives) VALUES (?, ?, ?, ?)");
      replace.fnBindText(1, report.username);
      replace.fnBindText(2, report.machine);
      replace.fnBindInt64(3, received);
      replace.fnBindText(4, fnReportDrivesText(report.drives));
      replace.fnStep();
      SqliteStatement expire = database.fnPrepare("DELETE FROM tlbLogonReport WHERE lrreported < ?");
      expire.fnBindInt64(1, oldest_kept);
      expire.fnStep();
      database.fnExecute("COMMIT");
    } catch (...) {
      // A failing ROLLBACK is swallowed here so that the `throw` below still passes on the first
      // error, the one that tells what went wrong.
      try {
        database.fnExecute("ROLLBACK");
      } catch (...) {
        // The connection ends the transaction itself when the statement failed it.
      }
      throw;
    }
  }

  std::vector<StoredLogonReport> fnList(std::int64_t oldest_kept) override {
    SqliteStatement select = Opened().fnPrepare(
        "SELECT lrusername, lrmachine, lrreported, lrdrives FROM tlbLogonReport WHERE lrreported >= ?"
        " ORDER BY lrreported DESC, lrusername, lrmachine");
    select.fnBindInt64(1, oldest_kept);
    std::vector<StoredLogonReport> reports;
    while (select.fnStep()) {
      reports.push_back(StoredLogonReport{
          LogonReport{std::string(select.fnColumnView(0)), std::string(select.fnColumnView(1)),
                      fnReadReportDrivesText(select.fnColumnView(3))},
          select.fnColumnInt64(2)});
    }
    return reports;
  }

 private:
  // Has no lock of its own and relies on LogonReportStore's mutex. The connection is kept only
  // once the table exists, so after a failure the next call starts again from opening.
  SqliteDatabase& Opened() {
    if (!database_) {
      auto database = std::make_unique<SqliteDatabase>(database_path_, kBusyTimeoutMs);
      database->fnExecute(kCreateTable);
      database_ = std::move(database);
    }
    return *database_;
  }

  const std::string database_path_;
  std::unique_ptr<SqliteDatabase> database_;
};

}  // namespace

std::unique_ptr<ReportTable> fnMakeSqliteReportTable(std::string database_path) {
  return std::make_unique<SqliteReportTable>(std::move(database_path));
}

LogonReportStore::LogonReportStore(std::string database_path, int retention_days)
    : LogonReportStore(fnMakeSqliteReportTable(std::move(database_path)), retention_days) {}

// Zero or negative days become 1; a negative retention would put the cutoff after `now`, and a
// report would be deleted by the very call that stored it.
LogonReportStore::LogonReportStore(std::unique_ptr<ReportTable> table, int retention_days)
    : table_(std::move(table)), retention_days_(std::max(retention_days, 1)) {}

LogonReportStore::~LogonReportStore() = default;

// With 30 days and `now` 10000000 the cutoff is 10000000 - 2592000 = 7408000. A report received
// exactly then is kept and listed, since the deletion tests < and the listing >=. kSecondsPerDay
// is 64-bit, so the product is too.
std::int64_t LogonReportStore::OldestKept(std::int64_t now) const { return now - retention_days_ * kSecondsPerDay; }

void LogonReportStore::fnStoreReport(const LogonReport& report, std::int64_t now) {
  const std::lock_guard lock(mutex_);
  Guarded([&] { table_->fnReplace(report, now, OldestKept(now)); });
}

std::vector<StoredLogonReport> LogonReportStore::fnListReports(std::int64_t now) {
  const std::lock_guard lock(mutex_);
  return Guarded([&] { return table_->fnList(OldestKept(now)); });
}

}  // namespace tessary
