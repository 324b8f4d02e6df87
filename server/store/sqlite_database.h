#pragma once
// A small RAII layer over the SQLite C API: a connection, and prepared statements with bound
// parameters. A connection and its statements may be used by one thread at a time.
//
// Errors: every failing call throws ESqliteError carrying sqlite3_errmsg of the connection.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tessary {

class ESqliteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SqliteStatement;

class SqliteDatabase {
 public:
  // Opens the file at `path`, which must exist (an empty file is an empty database). Waits up to
  // `busy_timeout_ms` for locks held by other connections.
  SqliteDatabase(const std::string& path, int busy_timeout_ms);
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  // Runs `sql`, which may hold several statements, each committing on its own.
  void fnExecute(std::string_view sql);
  SqliteStatement fnPrepare(std::string_view sql);

 private:
  friend class SqliteStatement;
  [[noreturn]] void fnRaise() const;

  sqlite3* handle_ = nullptr;
};

class SqliteStatement {
 public:
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&&) = delete;
  SqliteStatement(const SqliteStatement&) = delete;
  ~SqliteStatement();

  // Parameter indexes count from 1.
  void fnBindText(int index, std::string_view value);
  void fnBindInt64(int index, std::int64_t value);

  // Advances to the next row; false when there is none left (or the statement changed data).
  bool fnStep();
  // Back before the first row, bindings kept. An error of the last step is not reported again.
  void fnReset() noexcept;

  // Column indexes count from 0 and refer to the current row.
  bool fniIsNull(int column) const;
  std::int64_t fnColumnInt64(int column) const;
  // NULL gives empty text. Valid until the statement steps, resets or ends.
  std::string_view fnColumnView(int column) const;

 private:
  friend class SqliteDatabase;
  SqliteStatement(const SqliteDatabase& database, sqlite3_stmt* statement);
  void fnCheck(int result) const;

  const SqliteDatabase* database_;
  sqlite3_stmt* statement_;
};

}  // namespace tessary
