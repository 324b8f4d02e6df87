/*
 * Keeps a count of changes to tlbNetDrive inside the database, by a trigger, and reads it.
 * tlbNetDrive must exist before fnMakeOrCheckChangeCounter runs, and that before the first
 * fnBeginViewReadingChanges, which leaves its transaction open for the caller's own reads.
 */
#include "server/store/postgres_change_counter.h"

#include "server/store/assignment_store.h"
#include "server/store/postgres_connection.h"
#include "server/store/postgres_schema.h"

namespace tessary {
namespace {

// Counts statements, not rows: an UPDATE of 50 rows takes version from 7 to 8, and so does one
// that matches none. The counter's row stays locked until the writing transaction ends, so
// concurrent writers wait for one another.
constexpr const char* kCreateCounter =
    "CREATE TABLE tlbStoreVersion (version BIGINT NOT NULL);"
    "INSERT INTO tlbStoreVersion (version) VALUES (0);"
    "CREATE OR REPLACE FUNCTION tessary_count_change() RETURNS trigger LANGUAGE plpgsql AS"
    " $$ BEGIN UPDATE tlbStoreVersion SET version = version + 1; RETURN NULL; END $$;"
    "CREATE TRIGGER tessary_count_change AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON tlbNetDrive"
    " FOR EACH STATEMENT EXECUTE FUNCTION tessary_count_change();";
constexpr const char* kExpectedColumns = "version bigint";
constexpr const char* kSelectTrigger =
    "SELECT 1 FROM pg_trigger WHERE tgrelid = 'tlbnetdrive'::regclass AND tgname = 'tessary_count_change'"
    " AND tgenabled <> 'D'";
// The snapshot is taken at the SELECT, the first statement of the transaction: every statement after
// it until COMMIT reads the rows as they were when the count was read.
constexpr const char* kBeginView =
    "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY; SELECT version FROM tlbStoreVersion";

}  // namespace

void fnMakeOrCheckChangeCounter(PostgresConnection& connection, const std::string& location) {
  const std::string columns = fnMakeTableWhenMissing(connection, "tlbstoreversion", kCreateCounter);
  if (columns != kExpectedColumns) {
    throw EStoreError("The table tlbStoreVersion of " + location + " has the columns (" + columns +
                      "); this server needs (" + kExpectedColumns + ")");
  }
  // Checked even when the table was already there, since the trigger can be dropped or disabled
  // apart from it.
  if (connection.fnQuery(kSelectTrigger).Rows() != 1) {
    throw EStoreError("The table tlbNetDrive of " + location +
                      " has no enabled trigger tessary_count_change; without it servers would not see each"
                      " other's changes");
  }
}

std::optional<std::int64_t> fnBeginViewReadingChanges(PostgresConnection& connection) {
  const PostgresResult count = connection.fnRun(kBeginView);
  // The transaction is open on this path too, so the caller has to end it either way.
  if (count.Rows() != 1 || count.fniIsNull(0, 0)) return std::nullopt;
  return count.fnInteger(0, 0);
}

}  // namespace tessary
