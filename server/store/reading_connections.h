#pragma once
// The store's reading connections. Each keeps the statements prepared on it and the group rows it has
// read, is lent to one reader at a time and kept for the next: the same few statements run again and
// again, and opening a connection or preparing a statement costs more than running one.
//
// Thread-safety: the pool may be used from any thread; a PooledReader and a ReadTransaction by one
// thread at a time.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

class GroupRowsCache;
class SqliteStatement;
class ReadingConnectionPool;
struct ReadingConnection;

// A reading connection lent to its holder until destroyed, then given back to the pool.
class PooledReader {
 public:
  // Lends an idle connection, or opens a new one. Throws ESqliteError.
  explicit PooledReader(ReadingConnectionPool& pool);
  ~PooledReader();
  PooledReader(const PooledReader&) = delete;
  PooledReader& operator=(const PooledReader&) = delete;

  // `sql` prepared on this connection, reset; `sql` must outlive the pool.
  SqliteStatement& fnStatement(std::string_view sql);
  // The group rows read on this connection, made good for the state the open read transaction sees.
  GroupRowsCache& fnGroupRows();
  // Ends what every statement was in the middle of, releasing the rows it held.
  void fnResetStatements();
  // Closes the connection instead of giving it back.
  void fnDiscard();

 private:
  ReadingConnectionPool& pool_;
  std::unique_ptr<ReadingConnection> connection_;
};

// One read transaction on `reader`, ended when this is destroyed: every statement run meanwhile sees
// the same rows. Declare it after the reader, so that it ends first.
class ReadTransaction {
 public:
  explicit ReadTransaction(PooledReader& reader);
  ~ReadTransaction();
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

 private:
  PooledReader& reader_;
};

class ReadingConnectionPool {
 public:
  // Connections to the database file at `path`, each waiting up to `busy_timeout_ms` for locks.
  ReadingConnectionPool(std::string path, int busy_timeout_ms);
  ~ReadingConnectionPool();
  ReadingConnectionPool(const ReadingConnectionPool&) = delete;
  ReadingConnectionPool& operator=(const ReadingConnectionPool&) = delete;

 private:
  friend class PooledReader;
  std::unique_ptr<ReadingConnection> fnTake();
  void fnGiveBack(std::unique_ptr<ReadingConnection> connection);

  const std::string path_;
  const int busy_timeout_ms_;
  std::mutex mutex_;  // guards idle_
  std::vector<std::unique_ptr<ReadingConnection>> idle_;
};

}  // namespace tessary
