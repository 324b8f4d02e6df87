#pragma once
// The store in the SQLite file "netdrivebd.db3" of the system folder: one writing connection, a pool
// of reading ones beside it (the write-ahead log lets them read while it writes).

#include <cstdint>
#include <memory>
#include <string>

#include "server/store/store_backend.h"

namespace tessary {

// `database_path`: the file, made with the embedded schema "SQLDATA01" when missing. Beyond
// `wal_limit` bytes the write-ahead log is copied into the database by the next write.
std::unique_ptr<StoreBackend> fnMakeSqliteStoreBackend(std::string database_path, std::uint64_t wal_limit);

}  // namespace tessary
