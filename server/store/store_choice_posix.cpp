/*
 * Picks the database from the setting's text alone: empty gives SQLite at sqlite_path, an address
 * prefix gives PostgreSQL, and anything else throws before a backend is made. Both factories run
 * the same check first, so assignments and reports accept the same settings.
 */
#include "server/store/assignment_store.h"
#include "server/store/logon_report_store.h"
#include "server/store/postgres_store_backend.h"
#include "server/store/sqlite_store_backend.h"
#include "server/store/store_choice.h"

namespace tessary {
namespace {

bool fniNamesPostgres(std::string_view setting) {
  return setting.starts_with("postgresql://") || setting.starts_with("postgres://");
}

void fnCheckSetting(std::string_view setting) {
  if (!setting.empty() && !fniNamesPostgres(setting)) {
    throw EStoreError("The store setting is neither empty (the SQLite file) nor a postgresql:// address");
  }
}

}  // namespace

std::unique_ptr<StoreBackend> fnMakeStoreBackend(std::string_view setting, const std::string& sqlite_path) {
  fnCheckSetting(setting);
  if (setting.empty()) return fnMakeSqliteStoreBackend(sqlite_path, AssignmentStore::kDefaultWalLimit);
  // After the check, a setting that is not empty must be a PostgreSQL address.
  return fnMakePostgresStoreBackend(std::string(setting));
}

std::unique_ptr<ReportTable> fnMakeReportTable(std::string_view setting, const std::string& sqlite_path) {
  fnCheckSetting(setting);
  if (setting.empty()) return fnMakeSqliteReportTable(sqlite_path);
  return fnMakePostgresReportTable(std::string(setting));
}

}  // namespace tessary
