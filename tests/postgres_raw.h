#pragma once
// Runs statements on a PostgreSQL database directly, beside the code under test, as another program
// would.

#include <string>
#include <vector>

#include "server/store/postgres_connection.h"
#include "tests/sqlite_raw.h"

namespace tessary {

// Runs `sql` (one statement, or several when `sql` holds them and the last gives the rows) on a
// connection of its own and returns every row, each column as text (NULL as nullopt).
inline std::vector<RawRow> PostgresRawQuery(const std::string& conninfo, const std::string& sql) {
  PostgresConnection connection(conninfo);
  const PostgresResult result = connection.fnRun(sql);
  std::vector<RawRow> rows;
  for (int row = 0; row < result.Rows(); ++row) {
    RawRow values;
    for (int column = 0; column < result.Columns(); ++column) {
      if (result.fniIsNull(row, column)) {
        values.emplace_back();
      } else {
        values.emplace_back(std::string(result.fnText(row, column)));
      }
    }
    rows.push_back(std::move(values));
  }
  return rows;
}

}  // namespace tessary
