#include "server/sqlite_api.h"

namespace tessary {

// The library is linked into the program: nothing to load.
void fnLoadSqliteApi() {}

}  // namespace tessary
