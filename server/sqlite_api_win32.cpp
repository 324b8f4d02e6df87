// winsqlite3.dll is delay-loaded: the program starts without it, and its functions are bound here,
// all at once, so that a missing library or function becomes an error of the store's opening
// instead of a fault at some later call.

#include <windows.h>
// delayimp.h needs the image types of windows.h first.
#include <delayimp.h>

#include <cstdio>

#include "server/sqlite_api.h"
#include "server/sqlite_database.h"

namespace tessary {

void fnLoadSqliteApi() {
  const HRESULT result = __HrLoadAllImportsForDll("winsqlite3.dll");
  if (FAILED(result)) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    throw ESqliteError(std::string("winsqlite3.dll cannot be loaded (HRESULT ") + code + ")");
  }
}

}  // namespace tessary
