// winsqlite3.dll is delay-loaded: the program starts without it, and a function is bound at its first
// call, where a missing library or function would end the program. So the store's opening first
// loads the library from the system folder and makes sure it has every function the store calls
// (the list that winsqlite3.def gives the import library); the delay-load binding then finds the
// loaded library.

#include <sqlite3.h>
#include <windows.h>

#include <mutex>
#include <string>

#include "server/store/sqlite_api.h"
#include "server/store/sqlite_database.h"

namespace tessary {
namespace {

// Generated at configure time from winsqlite3.def.
constexpr const char* kFunctionNames[] = {
#include "winsqlite3_functions.inc"
};

// Empty when the library and all its functions are there, else what is missing.
std::string fnMissingPart() {
  // Loaded once and kept for the program's lifetime: the bound functions point into it.
  const HMODULE library = LoadLibraryExW(L"winsqlite3.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library == nullptr) return "winsqlite3.dll cannot be loaded (error " + std::to_string(GetLastError()) + ")";
  for (const char* name : kFunctionNames) {
    if (GetProcAddress(library, name) == nullptr) return std::string("winsqlite3.dll has no function ") + name;
  }
  // No memory statistics: they take one lock for the whole process on every allocation, which every
  // reading connection would wait on. Only a tuning, so a library without the function will do.
  using ConfigFunction = int (*)(int, ...);
  const FARPROC config = GetProcAddress(library, "sqlite3_config");
  if (config != nullptr) {
    reinterpret_cast<ConfigFunction>(reinterpret_cast<void*>(config))(SQLITE_CONFIG_MEMSTATUS, 0);
  }
  return {};
}

}  // namespace

void fnLoadSqliteApi() {
  static std::once_flag checked;
  static std::string missing;
  std::call_once(checked, [] { missing = fnMissingPart(); });
  if (!missing.empty()) throw ESqliteError(missing);
}

}  // namespace tessary
