#include "server/store/reading_connections.h"

#include <deque>
#include <exception>
#include <utility>

#include "server/store/group_rows_cache.h"
#include "server/store/sqlite_database.h"

namespace tessary {
namespace {

// Changes whenever another connection has committed since this one last read (GroupRowsCache).
constexpr std::string_view kDataVersion = "PRAGMA data_version";
// A read transaction: the statements between them see one state of the file.
constexpr std::string_view kBegin = "BEGIN";
constexpr std::string_view kCommit = "COMMIT";

}  // namespace

struct ReadingConnection {
  ReadingConnection(const std::string& path, int busy_timeout_ms) : database(path, busy_timeout_ms) {
    // Readers are many and mostly scan or look up by index: the system's file cache serves
    // them as well, and each connection's own cache would otherwise grow to 2 MiB. No memory
    // map (mmap_size): measured on logons, it saved the read calls but not server time, counts
    // the mapped file in the process's memory, and on Windows keeps the file from shrinking.
    database.fnExecute("PRAGMA cache_size=-512");
  }

  // Reset when handed out: a statement left mid-way would hold the file's state as it was. The
  // reference stays valid while the connection lives.
  SqliteStatement& fnStatement(std::string_view sql) {
    for (auto& [text, statement] : statements) {
      if (text == sql) {
        statement.fnReset();
        return statement;
      }
    }
    return statements.emplace_back(sql, database.fnPrepare(sql)).second;
  }

  SqliteDatabase database;
  std::deque<std::pair<std::string_view, SqliteStatement>> statements;  // ended before the database
  GroupRowsCache group_rows;
};

PooledReader::PooledReader(ReadingConnectionPool& pool) : pool_(pool), connection_(pool.fnTake()) {}

PooledReader::~PooledReader() {
  if (!connection_) return;
  fnResetStatements();
  pool_.fnGiveBack(std::move(connection_));
}

SqliteStatement& PooledReader::fnStatement(std::string_view sql) { return connection_->fnStatement(sql); }

GroupRowsCache& PooledReader::fnGroupRows() {
  SqliteStatement& version = fnStatement(kDataVersion);
  version.fnStep();
  connection_->group_rows.fnUseVersion(version.fnColumnInt64(0));
  version.fnReset();
  return connection_->group_rows;
}

void PooledReader::fnResetStatements() {
  for (auto& entry : connection_->statements) entry.second.fnReset();
}

void PooledReader::fnDiscard() { connection_.reset(); }

ReadTransaction::ReadTransaction(PooledReader& reader) : reader_(reader) { reader_.fnStatement(kBegin).fnStep(); }

ReadTransaction::~ReadTransaction() {
  reader_.fnResetStatements();  // a statement left mid-way, by an error, would keep the transaction's view
  try {
    reader_.fnStatement(kCommit).fnStep();
  } catch (const std::exception&) {
    reader_.fnDiscard();  // still inside the transaction: of no use to the next reader
  }
}

ReadingConnectionPool::ReadingConnectionPool(std::string path, int busy_timeout_ms)
    : path_(std::move(path)), busy_timeout_ms_(busy_timeout_ms) {}

ReadingConnectionPool::~ReadingConnectionPool() = default;

std::unique_ptr<ReadingConnection> ReadingConnectionPool::fnTake() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!idle_.empty()) {
      std::unique_ptr<ReadingConnection> connection = std::move(idle_.back());
      idle_.pop_back();
      return connection;
    }
  }
  return std::make_unique<ReadingConnection>(path_, busy_timeout_ms_);
}

void ReadingConnectionPool::fnGiveBack(std::unique_ptr<ReadingConnection> connection) {
  const std::lock_guard<std::mutex> lock(mutex_);
  idle_.push_back(std::move(connection));
}

}  // namespace tessary
