/*
 * Turns the SQLite C calls into objects that clean up after themselves and throw ESqliteError on
 * failure. A statement keeps a plain pointer to the connection that prepared it, to fetch error
 * text, so the connection must outlive it. Callers bind, step while that gives true, read columns
 * in between, and reset before binding again.
 */
#include "server/store/sqlite_database.h"

#include <sqlite3.h>

#include <limits>
#include <string>

#include "server/store/sqlite_api.h"

namespace tessary {
namespace {

// SQLite takes lengths as int and reads a negative one as "up to the terminator": 3,000,000,000
// bytes would be cast to -1,294,967,296.
int fnSqlLength(std::string_view text) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw ESqliteError("string or blob too big");
  }
  return static_cast<int>(text.size());
}

}  // namespace

SqliteDatabase::SqliteDatabase(const std::string& path, int busy_timeout_ms) {
  fnLoadSqliteApi();
  // One thread at a time per connection is our contract, so SQLite's own mutexes are not needed.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  // Without SQLITE_OPEN_CREATE a missing file is an error, not a new database.
  const int result = sqlite3_open_v2(path.c_str(), &handle_, flags, nullptr);
  if (result != SQLITE_OK) {
    // A handle is returned even on failure, carrying the message.
    const std::string message = handle_ != nullptr ? sqlite3_errmsg(handle_) : sqlite3_errstr(result);
    // The destructor does not run when a constructor throws, so the handle is closed here, after
    // its message was copied.
    sqlite3_close(handle_);
    throw ESqliteError(message);
  }
  sqlite3_extended_result_codes(handle_, 1);
  sqlite3_busy_timeout(handle_, busy_timeout_ms);
}

// sqlite3_close refuses while statements are unfinalized, so they must end first.
SqliteDatabase::~SqliteDatabase() { sqlite3_close(handle_); }

// The message is that of the connection's latest call, so raise before making another.
void SqliteDatabase::fnRaise() const { throw ESqliteError(sqlite3_errmsg(handle_)); }

void SqliteDatabase::fnExecute(std::string_view sql) {
  // sqlite3_exec needs a terminated string.
  const std::string text(sql);
  if (sqlite3_exec(handle_, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) fnRaise();
}

SqliteStatement SqliteDatabase::fnPrepare(std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(handle_, sql.data(), fnSqlLength(sql), &statement, nullptr) != SQLITE_OK) fnRaise();
  // Blank or comment-only text prepares successfully but yields no statement.
  if (statement == nullptr) throw ESqliteError("empty statement");
  return SqliteStatement(*this, statement);
}

SqliteStatement::SqliteStatement(const SqliteDatabase& database, sqlite3_stmt* statement)
    : database_(&database), statement_(statement) {}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : database_(other.database_), statement_(other.statement_) {
  // Finalizing null does nothing, so only the new owner ends the statement.
  other.statement_ = nullptr;
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

void SqliteStatement::fnCheck(int result) const {
  if (result != SQLITE_OK) database_->fnRaise();
}

void SqliteStatement::fnBindText(int index, std::string_view value) {
  // SQLITE_TRANSIENT: SQLite copies the text, so `value` need not outlive the statement.
  fnCheck(sqlite3_bind_text(statement_, index, value.data(), fnSqlLength(value), SQLITE_TRANSIENT));
}

void SqliteStatement::fnBindInt64(int index, std::int64_t value) {
  fnCheck(sqlite3_bind_int64(statement_, index, static_cast<sqlite3_int64>(value)));
}

bool SqliteStatement::fnStep() {
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  database_->fnRaise();
}

void SqliteStatement::fnReset() noexcept { sqlite3_reset(statement_); }

bool SqliteStatement::fniIsNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

// NULL reads as 0 here; fniIsNull tells them apart.
std::int64_t SqliteStatement::fnColumnInt64(int column) const {
  return static_cast<std::int64_t>(sqlite3_column_int64(statement_, column));
}

std::string_view SqliteStatement::fnColumnView(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  if (text == nullptr) return {};
  // The length is asked after the text, since fetching it may convert the value and change its
  // size.
  return {text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
}

}  // namespace tessary
