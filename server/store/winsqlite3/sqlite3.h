#pragma once
// Our declarations of the SQLite C API functions that the store calls, as exported by Windows' own
// winsqlite3.dll (Windows 10, Server 2016 and later). On Windows this folder comes first on the
// server's include path, so the store includes <sqlite3.h> on both platforms. Values are those of
// the published SQLite 3 interface. Add a function here and to winsqlite3.def together.

#ifdef __cplusplus
extern "C" {
#endif

typedef struct sqlite3 sqlite3;
typedef struct sqlite3_stmt sqlite3_stmt;
typedef long long sqlite3_int64;
typedef void (*sqlite3_destructor_type)(void*);

#define SQLITE_OK 0
#define SQLITE_ROW 100
#define SQLITE_DONE 101

#define SQLITE_NULL 5

#define SQLITE_OPEN_READWRITE 0x00000002
#define SQLITE_OPEN_CREATE 0x00000004
#define SQLITE_OPEN_NOMUTEX 0x00008000

#define SQLITE_CONFIG_MEMSTATUS 9  // for sqlite3_config, which the store looks up rather than imports

#define SQLITE_TRANSIENT ((sqlite3_destructor_type)-1)

int sqlite3_open_v2(const char* filename, sqlite3** db, int flags, const char* vfs);
int sqlite3_close(sqlite3* db);
int sqlite3_extended_result_codes(sqlite3* db, int onoff);
int sqlite3_busy_timeout(sqlite3* db, int ms);
const char* sqlite3_errmsg(sqlite3* db);
const char* sqlite3_errstr(int code);
int sqlite3_exec(sqlite3* db, const char* sql, int (*callback)(void*, int, char**, char**), void* argument,
                 char** errmsg);

int sqlite3_prepare_v2(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** statement, const char** tail);
int sqlite3_bind_text(sqlite3_stmt* statement, int index, const char* text, int bytes,
                      sqlite3_destructor_type destructor);
int sqlite3_bind_int64(sqlite3_stmt* statement, int index, sqlite3_int64 value);
int sqlite3_step(sqlite3_stmt* statement);
int sqlite3_reset(sqlite3_stmt* statement);
int sqlite3_column_type(sqlite3_stmt* statement, int column);
sqlite3_int64 sqlite3_column_int64(sqlite3_stmt* statement, int column);
const unsigned char* sqlite3_column_text(sqlite3_stmt* statement, int column);
int sqlite3_column_bytes(sqlite3_stmt* statement, int column);
int sqlite3_finalize(sqlite3_stmt* statement);

#ifdef __cplusplus
}
#endif
