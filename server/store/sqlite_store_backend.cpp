#include "server/store/sqlite_store_backend.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "server/store/assignment_statements.h"
#include "server/store/assignment_store.h"
#include "server/store/group_rows_cache.h"
#include "server/store/reading_connections.h"
#include "server/store/sqlite_database.h"
#include "settings/resources.h"
#include "system/private_file.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

constexpr std::string_view kSchemaResource = "SQLDATA01";
constexpr int kBusyTimeoutMs = 5000;

constexpr std::string_view kSelectPasswords = "SELECT ndcuspass FROM tlbNetDrive WHERE ndcuspass <> ''";

// Made once and kept for the process: the reading connections keep their prepared statements by them.
const AssignmentStatements& fnStatements() {
  static const AssignmentStatements statements('?', "DELETE FROM MAIN.[tlbNetDrive]");
  return statements;
}

void fnBind(SqliteStatement& statement, const BoundValues& values) {
  for (const auto& [parameter, value] : values) {
    if (const std::int64_t* number = std::get_if<std::int64_t>(&value)) {
      statement.fnBindInt64(parameter, *number);
    } else {
      statement.fnBindText(parameter, std::get<std::string>(value));
    }
  }
}

std::optional<std::int64_t> fnNullableInteger(const SqliteStatement& row, int column) {
  if (row.fniIsNull(column)) return std::nullopt;
  return row.fnColumnInt64(column);
}

void fnReadColumn(const SqliteStatement& row, int column, std::int64_t& value) { value = row.fnColumnInt64(column); }
void fnReadColumn(const SqliteStatement& row, int column, std::optional<std::int64_t>& value) {
  value = fnNullableInteger(row, column);
}
void fnReadColumn(const SqliteStatement& row, int column, std::string_view& value) { value = row.fnColumnView(column); }

// The current row as views into the statement's columns, valid until it steps or resets; the
// stored password is left out, for the caller to open or leave closed.
DriveAssignmentView fnViewRow(const SqliteStatement& row) {
  DriveAssignmentView view;
  fnForEachField(view, [&](const AssignmentColumn& column, auto& value) {
    if (!column.secret) fnReadColumn(row, static_cast<int>(fnPlaceOf(column)), value);
  });
  return view;
}

// Sets up the writing connection. The write-ahead log lets reads run beside a write; this is also
// the first real read of the file, so a file that is not a database fails here rather than at the
// first request. synchronous=FULL syncs the log at every commit: with NORMAL a power loss could take
// back the last commits, which were already acknowledged. journal_size_limit cuts the log file
// back to `wal_limit` whenever it starts anew.
void fnSetUpWriter(SqliteDatabase& database, std::uint64_t wal_limit) {
  database.fnExecute("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA journal_size_limit=" +
                     std::to_string(wal_limit));
}

std::unique_ptr<SqliteDatabase> fnCreateDatabase(const std::string& path, std::uint64_t wal_limit) {
  // Made private before SQLite opens it; its write-ahead log and shared memory files take the
  // database file's mode.
  if (!fnCreatePrivateFile(path)) throw EStoreError(path + " appeared while it was being created");
  std::unique_ptr<SqliteDatabase> database;
  try {
    database = std::make_unique<SqliteDatabase>(path, kBusyTimeoutMs);
    fnSetUpWriter(*database, wal_limit);
    database->fnExecute(fnTrim(fnLoadResourceText(kSchemaResource)));
    return database;
  } catch (...) {
    // A half-made file would be opened as it is at the next start; leave none behind.
    database.reset();
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ignored);
    throw;
  }
}

class SqliteStoredRows : public StoredRows {
 public:
  explicit SqliteStoredRows(ReadingConnectionPool& readers)
      : reader_(readers),
        transaction_(reader_),  // for the cursor's life: every pass sees the same rows
        statement_(&reader_.fnStatement(fnStatements().select_active)) {}

  bool fnNext(DriveAssignmentView& row, std::string_view& stored_password) override {
    // Stepping past the end would start the statement over.
    if (at_end_) return false;
    if (!statement_->fnStep()) {
      at_end_ = true;
      return false;
    }
    row = fnViewRow(*statement_);
    stored_password = statement_->fnColumnView(kPasswordColumn);
    return true;
  }

  void fnRewind() override {
    statement_->fnReset();
    at_end_ = false;
  }

 private:
  PooledReader reader_;
  ReadTransaction transaction_;
  SqliteStatement* statement_;
  bool at_end_ = false;
};

class SqliteStoreBackend : public StoreBackend {
 public:
  SqliteStoreBackend(std::string path, std::uint64_t wal_limit)
      : path_(std::move(path)), wal_limit_(wal_limit), readers_(path_, kBusyTimeoutMs) {}

  std::string OpenedLine() const override { return "Base de datos local abierto: " + path_; }

  void fnOpen() override {
    const std::lock_guard<std::mutex> lock(writer_mutex_);
    if (writer_) return;  // already open; connections in use stay valid
    std::error_code unknown;  // a path that cannot be examined fails at the creation below
    if (std::filesystem::exists(path_, unknown)) {
      auto database = std::make_unique<SqliteDatabase>(path_, kBusyTimeoutMs);
      fnSetUpWriter(*database, wal_limit_);
      writer_ = std::move(database);
    } else {
      writer_ = fnCreateDatabase(path_, wal_limit_);
    }
  }

  std::vector<std::string> fnStoredPasswords() override {
    const std::lock_guard<std::mutex> lock(writer_mutex_);
    std::vector<std::string> passwords;
    SqliteStatement select = fnWriter().fnPrepare(kSelectPasswords);
    while (select.fnStep()) passwords.emplace_back(select.fnColumnView(0));
    return passwords;
  }

  std::unique_ptr<StoredRows> fnOpenActiveRows() override { return std::make_unique<SqliteStoredRows>(readers_); }

  void fnReadLogonRows(std::string_view user_name, const std::vector<std::string>& group_names,
                       const LogonRowVisitor& visit) override {
    // One connection and one transaction for all the statements: a logon in many groups would
    // otherwise take and release the file's read lock once per group. One statement alone reads
    // one view already and needs none. A group's rows are read once per state of the store and
    // connection: later logons take them from the connection's cache.
    PooledReader reader(readers_);
    std::optional<ReadTransaction> transaction;
    if (!group_names.empty()) transaction.emplace(reader);
    GroupRowsCache* cache = group_names.empty() ? nullptr : &reader.fnGroupRows();
    SqliteStatement& own = reader.fnStatement(fnStatements().select_by_user);
    own.fnBindText(1, user_name);
    while (own.fnStep()) visit(fnViewRow(own), LogonRowSource::kOwn);
    for (const std::string& name : group_names) {
      const std::vector<DriveAssignment>* rows = cache->fnFind(name);
      std::vector<DriveAssignment> read;
      if (rows == nullptr) {
        SqliteStatement& group = reader.fnStatement(fnStatements().select_active_by_group);
        group.fnBindText(1, name);
        while (group.fnStep()) read.push_back(fnAssignmentOf(fnViewRow(group)));
        rows = GroupRowsCache::fnKeeps(read.size()) ? &cache->fnKeep(name, std::move(read)) : &read;
      }
      for (const DriveAssignment& row : *rows) visit(fnViewOf(row), LogonRowSource::kGroup);
    }
  }

  void fnWrite(StoreWrite write, const BoundValues& values) override {
    const std::lock_guard<std::mutex> lock(writer_mutex_);
    SqliteStatement statement = fnWriter().fnPrepare(fnStatements().fnSqlOf(write));
    fnBind(statement, values);
    statement.fnStep();
    fnBoundWriteAheadLog();
  }

 private:
  // Under writer_mutex_.
  SqliteDatabase& fnWriter() {
    if (!writer_) throw EStoreError("The local database is not open");
    return *writer_;
  }

  // SQLite's own checkpoint after a commit never waits for readers, so reads that keep overlapping
  // keep it from ever starting the log anew, and the log grows without end. Beyond `wal_limit` the
  // writer therefore copies the whole log into the database and truncates it, waiting up to the
  // busy time-out for reads still using older pages (new reads then use the database file alone).
  // The write itself is already committed: a checkpoint that fails or still finds a reader is tried
  // again after the next write. Called under writer_mutex_.
  void fnBoundWriteAheadLog() noexcept {
    std::error_code unknown;
    const std::uintmax_t size = std::filesystem::file_size(path_ + "-wal", unknown);
    if (unknown || size <= wal_limit_) return;
    try {
      writer_->fnExecute("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (const std::exception&) {
    }
  }

  const std::string path_;
  const std::uint64_t wal_limit_;
  std::mutex writer_mutex_;                 // one modifying statement at a time
  std::unique_ptr<SqliteDatabase> writer_;  // null until open; used under writer_mutex_
  ReadingConnectionPool readers_;
};

}  // namespace

std::unique_ptr<StoreBackend> fnMakeSqliteStoreBackend(std::string database_path, std::uint64_t wal_limit) {
  return std::make_unique<SqliteStoreBackend>(std::move(database_path), wal_limit);
}

}  // namespace tessary
