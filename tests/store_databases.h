#pragma once
// The store's two databases as a test parameter: the SQLite file of the system folder and a fresh
// database of the PostgreSQL server the tests start themselves (postgres_server.h).

#include <gtest/gtest.h>

#include <string>

#include "tests/postgres_server.h"
#include "tests/prerequisite.h"

namespace tessary {

enum class StoreDatabase { kSqlite, kPostgres };

inline const auto kStoreDatabases = ::testing::Values(StoreDatabase::kSqlite, StoreDatabase::kPostgres);

inline std::string fnStoreDatabaseName(const ::testing::TestParamInfo<StoreDatabase>& info) {
  return info.param == StoreDatabase::kSqlite ? "Sqlite" : "Postgres";
}

// A fresh database of the shared test server as its address; empty when PostgreSQL is not installed.
inline std::string fnFreshPostgresDatabase() {
  test::PostgresServer* server = test::fnSharedPostgres();
  return server == nullptr ? "" : server->NewDatabase();
}

}  // namespace tessary

// In a SetUp: puts a fresh database's address into `conninfo` (text), or ends the test when PostgreSQL
// is not installed.
#define TESSARY_FRESH_POSTGRES_DATABASE(conninfo)                                                   \
  do {                                                                                              \
    ASSERT_NO_THROW((conninfo) = ::tessary::fnFreshPostgresDatabase());                             \
    if ((conninfo).empty()) TESSARY_PREREQUISITE_MISSING("PostgreSQL (initdb, pg_ctl) is not installed"); \
  } while (false)
