#include "server/store/sqlite_api.h"

#include <sqlite3.h>

#include <mutex>

namespace tessary {

// The library is linked into the program: nothing to load, only to set up before its first use.
void fnLoadSqliteApi() {
  static std::once_flag configured;
  std::call_once(configured, [] {
    // No memory statistics: they take one lock for the whole process on every allocation, which
    // every reading connection would wait on. Refused (and harmless) once the library is in use.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  });
}

}  // namespace tessary
