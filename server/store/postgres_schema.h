#pragma once
// Making a table of the PostgreSQL store when it is missing. Every server of a site runs this at its
// start; an advisory lock held for the transaction keeps two starting at once from both making it.

#include <string>
#include <string_view>

namespace tessary {

class PostgresConnection;

// Makes `table` (its name in lower case, as the catalogue keeps it) with `create_sql` when the
// connection's schema has no such table, and returns its columns as "name type, ..." in table order,
// types as information_schema names them. Throws EPostgresError.
std::string fnMakeTableWhenMissing(PostgresConnection& connection, std::string_view table,
                                   const std::string& create_sql);

}  // namespace tessary
