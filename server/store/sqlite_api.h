#pragma once
// The SQLite library as the store reaches it: linked in on Linux; on Windows the system's
// winsqlite3.dll, loaded at the first call so that the server also starts where it is missing.

namespace tessary {

// Makes sure every SQLite function the store calls is there; throws ESqliteError otherwise. Call
// before the first SQLite call; cheap once it has succeeded.
void fnLoadSqliteApi();

}  // namespace tessary
