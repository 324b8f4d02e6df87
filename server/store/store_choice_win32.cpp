#include "server/store/assignment_store.h"
#include "server/store/logon_report_store.h"
#include "server/store/sqlite_store_backend.h"
#include "server/store/store_choice.h"

// The Windows server is built without libpq: its store is the SQLite file only.

namespace tessary {
namespace {

void fnCheckSetting(std::string_view setting) {
  if (!setting.empty()) {
    throw EStoreError("This server keeps its store in the SQLite file only; leave the store setting empty");
  }
}

}  // namespace

std::unique_ptr<StoreBackend> fnMakeStoreBackend(std::string_view setting, const std::string& sqlite_path) {
  fnCheckSetting(setting);
  return fnMakeSqliteStoreBackend(sqlite_path, AssignmentStore::kDefaultWalLimit);
}

std::unique_ptr<ReportTable> fnMakeReportTable(std::string_view setting, const std::string& sqlite_path) {
  fnCheckSetting(setting);
  return fnMakeSqliteReportTable(sqlite_path);
}

}  // namespace tessary
