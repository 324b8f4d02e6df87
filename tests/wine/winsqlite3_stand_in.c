/* A stand-in for Windows' winsqlite3.dll, for the test of the server's library check under Wine,
 * which has none: it exports every function the server binds (the others are generated beside it
 * from winsqlite3.def and do nothing). Only sqlite3_errstr answers, so that the test can tell which
 * library a call reached. */

const char* sqlite3_errstr(int code);

const char* sqlite3_errstr(int code) {
  (void)code;
  return "winsqlite3 stand-in";
}
