#include "server/store/postgres_schema.h"

#include "server/store/postgres_connection.h"

namespace tessary {
namespace {

// The lock's key is any number no other program on the database takes; the service's port number.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(2560)";
constexpr const char* kSelectColumns =
    "SELECT column_name, data_type FROM information_schema.columns"
    " WHERE table_schema = current_schema() AND table_name = $1 ORDER BY ordinal_position";

std::string fnColumnsOf(PostgresConnection& connection, std::string_view table) {
  const PostgresResult found =
      connection.fnQuery(kSelectColumns, {{PostgresParameter::Type::kText, std::string(table)}});
  std::string columns;
  for (int row = 0; row < found.Rows(); ++row) {
    columns += (columns.empty() ? "" : ", ") + std::string(found.fnText(row, 0)) + " " +
               std::string(found.fnText(row, 1));
  }
  return columns;
}

}  // namespace

std::string fnMakeTableWhenMissing(PostgresConnection& connection, std::string_view table,
                                   const std::string& create_sql) {
  // Only a missing table is made: a site may give the servers' account no right to make tables once
  // they are there.
  if (const std::string columns = fnColumnsOf(connection, table); !columns.empty()) return columns;
  connection.fnInTransaction([&] {
    connection.fnExecute(kSchemaLock);
    if (fnColumnsOf(connection, table).empty()) connection.fnExecute(create_sql);
  });
  return fnColumnsOf(connection, table);
}

}  // namespace tessary
