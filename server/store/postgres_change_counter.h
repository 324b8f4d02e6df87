#pragma once
// The count of changes to tlbNetDrive, which lets each server keep group rows (GroupRowsCache) while
// other servers write to the same database. A statement trigger adds one to the single row of
// tlbStoreVersion in the transaction of every INSERT, UPDATE, DELETE or TRUNCATE of tlbNetDrive,
// whoever runs it (a server, psql, a script): a reader that reads the count in the same view as the
// rows sees a new count exactly when the rows may differ, never before their change is committed and
// never after (unlike a notification, which arrives at some time after the commit).

#include <cstdint>
#include <optional>
#include <string>

namespace tessary {

class PostgresConnection;

// Makes the counter's table, its row, the trigger function and the trigger when the table is
// missing; then checks the trigger is there. Throws EStoreError naming what is wrong in `location`,
// or EPostgresError.
void fnMakeOrCheckChangeCounter(PostgresConnection& connection, const std::string& location);

// Begins a read-only transaction of one unchanging view and reads the count in it, in one exchange
// with the database. None when the counter's row is not there as made: the caller then keeps nothing.
// Throws EPostgresError.
std::optional<std::int64_t> fnBeginViewReadingChanges(PostgresConnection& connection);

}  // namespace tessary
