#include "server/store/logon_report_store.h"

#include <algorithm>
#include <stdexcept>

#include "server/store/assignment_store.h"
#include "server/store/sqlite_database.h"

namespace tessary {
namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr std::int64_t kSecondsPerDay = 24 * 60 * 60;

constexpr char kCreateTable[] =
    "CREATE TABLE IF NOT EXISTS tlbLogonReport ("
    " lrusername TEXT NOT NULL,"
    " lrmachine TEXT NOT NULL,"
    " lrreported INTEGER NOT NULL,"
    " lrdrives TEXT NOT NULL,"
    " PRIMARY KEY (lrusername, lrmachine));"
    "CREATE INDEX IF NOT EXISTS \"indice-informe-fecha\" ON tlbLogonReport (lrreported);";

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

}  // namespace

LogonReportStore::LogonReportStore(std::string database_path, int retention_days)
    : database_path_(std::move(database_path)), retention_days_(std::max(retention_days, 1)) {}

LogonReportStore::~LogonReportStore() = default;

SqliteDatabase& LogonReportStore::Opened() {
  if (!database_) {
    auto database = std::make_unique<SqliteDatabase>(database_path_, kBusyTimeoutMs);
    database->fnExecute(kCreateTable);
    database_ = std::move(database);
  }
  return *database_;
}

void LogonReportStore::fnStoreReport(const LogonReport& report, std::int64_t now) {
  const std::lock_guard lock(mutex_);
  Guarded([&] {
    SqliteDatabase& database = Opened();
    database.fnExecute("BEGIN IMMEDIATE");
    try {
      SqliteStatement replace = database.fnPrepare(
          "INSERT OR REPLACE INTO tlbLogonReport (lrusername, lrmachine, lrreported, lrdrives) VALUES (?, ?, ?, ?)");
      replace.fnBindText(1, report.username);
      replace.fnBindText(2, report.machine);
      replace.fnBindInt64(3, now);
      replace.fnBindText(4, fnReportDrivesText(report.drives));
      replace.fnStep();
      SqliteStatement expire = database.fnPrepare("DELETE FROM tlbLogonReport WHERE lrreported < ?");
      expire.fnBindInt64(1, now - retention_days_ * kSecondsPerDay);
      expire.fnStep();
      database.fnExecute("COMMIT");
    } catch (...) {
      try {
        database.fnExecute("ROLLBACK");
      } catch (...) {
        // The connection ends the transaction itself when the statement failed it.
      }
      throw;
    }
  });
}

std::vector<StoredLogonReport> LogonReportStore::fnListReports(std::int64_t now) {
  const std::lock_guard lock(mutex_);
  return Guarded([&] {
    SqliteStatement select = Opened().fnPrepare(
        "SELECT lrusername, lrmachine, lrreported, lrdrives FROM tlbLogonReport WHERE lrreported >= ?"
        " ORDER BY lrreported DESC, lrusername, lrmachine");
    select.fnBindInt64(1, now - retention_days_ * kSecondsPerDay);
    std::vector<StoredLogonReport> reports;
    while (select.fnStep()) {
      reports.push_back(StoredLogonReport{
          LogonReport{std::string(select.fnColumnView(0)), std::string(select.fnColumnView(1)),
                      fnReadReportDrivesText(select.fnColumnView(3))},
          select.fnColumnInt64(2)});
    }
    return reports;
  });
}

}  // namespace tessary
