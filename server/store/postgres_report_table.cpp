/*
 * Keeps logon reports in a PostgreSQL table, one row for each pair of user and machine. fnReplace
 * and fnList both get their connection from Opened, which connects on first use, reconnects after
 * a loss, and makes or checks the table once. Nothing here locks, so calls on one object must not
 * overlap.
 */
#include <utility>

#include "server/store/assignment_store.h"
#include "server/store/postgres_connection.h"
#include "server/store/postgres_schema.h"
#include "server/store/postgres_store_backend.h"

namespace tessary {
namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE tlbLogonReport ("
    " lrusername TEXT NOT NULL,"
    " lrmachine TEXT NOT NULL,"
    " lrreported BIGINT NOT NULL,"
    " lrdrives TEXT NOT NULL,"
    " PRIMARY KEY (lrusername, lrmachine));"
    "CREATE INDEX \"indice-informe-fecha\" ON tlbLogonReport (lrreported);";
// Compared as one string with what fnMakeTableWhenMissing returns, so names, types, order and
// spacing all count.
constexpr const char* kExpectedColumns = "lrusername text, lrmachine text, lrreported bigint, lrdrives text";

constexpr const char* kReplace =
    "INSERT INTO tlbLogonReport (lrusername, lrmachine, lrreported, lrdrives) VALUES ($1, $2, $3, $4)"
    " ON CONFLICT (lrusername, lrmachine) DO UPDATE SET lrreported = EXCLUDED.lrreported,"
    " lrdrives = EXCLUDED.lrdrives";
constexpr const char* kExpire = "DELETE FROM tlbLogonReport WHERE lrreported < $1";
// Names in byte order, as SQLite compares them, whatever the database's own collation.
constexpr const char* kSelect =
    "SELECT lrusername, lrmachine, lrreported, lrdrives FROM tlbLogonReport WHERE lrreported >= $1"
    " ORDER BY lrreported DESC, lrusername COLLATE \"C\", lrmachine COLLATE \"C\"";

PostgresParameter fnInteger(std::int64_t value) { return {PostgresParameter::Type::kInteger, std::to_string(value)}; }
PostgresParameter fnText(std::string value) { return {PostgresParameter::Type::kText, std::move(value)}; }

class PostgresReportTable : public ReportTable {
 public:
  explicit PostgresReportTable(std::string conninfo) : conninfo_(std::move(conninfo)) {}

  void fnReplace(const LogonReport& report, std::int64_t received, std::int64_t oldest_kept) override {
    PostgresConnection& connection = Opened();
    connection.fnInTransaction([&] {
      connection.fnQuery(kReplace, {fnText(report.username), fnText(report.machine), fnInteger(received),
                                    fnText(fnReportDrivesText(report.drives))});
      // Same transaction as the insert, so both take effect or neither. With oldest_kept 400 a row
      // of 399 goes and one of 400 stays, the same edge fnList reads from.
      connection.fnQuery(kExpire, {fnInteger(oldest_kept)});
    });
  }

  std::vector<StoredLogonReport> fnList(std::int64_t oldest_kept) override {
    const PostgresResult rows = Opened().fnQuery(kSelect, {fnInteger(oldest_kept)});
    std::vector<StoredLogonReport> reports;
    for (int row = 0; row < rows.Rows(); ++row) {
      reports.push_back(StoredLogonReport{
          LogonReport{std::string(rows.fnText(row, 0)), std::string(rows.fnText(row, 1)),
                      fnReadReportDrivesText(rows.fnText(row, 3))},
          rows.fnInteger(row, 2)});
    }
    return reports;
  }

 private:
  // The connection, made again when it was lost; the table made or checked at the first connection.
  PostgresConnection& Opened() {
    if (connection_ && connection_->fniIdle()) return *connection_;
    // Dropped before connecting anew: if that throws, connection_ is null and the next call tries
    // again.
    connection_.reset();
    auto connection = std::make_unique<PostgresConnection>(conninfo_);
    // Holds for the session only, so each new connection sets it. COMMIT then returns after the
    // write-ahead log is flushed, even if the database's default is off.
    connection->fnExecute("SET synchronous_commit TO on");
    if (!checked_) {
      const std::string columns = fnMakeTableWhenMissing(*connection, "tlblogonreport", kCreateTable);
      if (columns != kExpectedColumns) {
        throw EStoreError("The table tlbLogonReport of " + fnConninfoForLog(conninfo_) + " has the columns (" +
                          columns + "); this server needs (" + kExpectedColumns + ")");
      }
      checked_ = true;
    }
    // Kept only once the steps above have passed: a throw there closes the new connection, and the
    // next call starts over.
    connection_ = std::move(connection);
    return *connection_;
  }

  const std::string conninfo_;
  std::unique_ptr<PostgresConnection> connection_;
  bool checked_ = false;
};

}  // namespace

// Does not connect: a wrong conninfo shows at the first fnReplace or fnList.
std::unique_ptr<ReportTable> fnMakePostgresReportTable(std::string conninfo) {
  return std::make_unique<PostgresReportTable>(std::move(conninfo));
}

}  // namespace tessary
