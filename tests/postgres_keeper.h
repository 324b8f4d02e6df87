#pragma once
// A PostgreSQL server (postgres_server.h) run by a child process that the test forks before it moves
// into namespaces of its own. The server's account is not known inside a test's user namespace, so
// the server could neither be stopped nor started from there; the keeper, outside, can. Programs
// inside reach the server through its Unix socket, which no network namespace hides.

#include <sys/types.h>

#include <stdexcept>
#include <string>

#include "tests/prerequisite.h"

namespace tessary::test {

class PostgresKeeper {
 public:
  // The keeper of the test program, forked before the first test (a global test environment) and
  // ended with the program. The server starts at the first command. Every command throws
  // std::runtime_error on failure, with a message starting with kMissing when PostgreSQL is not
  // installed.
  static PostgresKeeper& Shared();

  // Forks the keeper; call while the program has one thread only. Throws std::runtime_error.
  PostgresKeeper();
  // Ends the server, its folder and the keeper.
  ~PostgresKeeper();
  PostgresKeeper(const PostgresKeeper&) = delete;
  PostgresKeeper& operator=(const PostgresKeeper&) = delete;

  static constexpr const char* kMissing = "PostgreSQL (initdb, pg_ctl) is not installed";

  // A new, empty database as its address.
  std::string NewDatabase();
  void Stop();   // waits until the server has ended
  void Start();  // waits until it accepts connections

 private:
  // Sends `command` and gives the keeper's answer; throws with its message on failure.
  std::string Command(char command);

  pid_t pid_ = -1;
  int to_keeper_ = -1;
  int from_keeper_ = -1;
};

}  // namespace tessary::test

// In a SetUp, before the test moves into namespaces of its own: puts a new database of the shared
// keeper's server into `conninfo` (text), or ends the test when PostgreSQL is not installed.
#define TESSARY_KEPT_POSTGRES_DATABASE(conninfo)                                                  \
  do {                                                                                            \
    std::string tessary_failure_;                                                                 \
    try {                                                                                         \
      (conninfo) = ::tessary::test::PostgresKeeper::Shared().NewDatabase();                      \
    } catch (const std::runtime_error& error) {                                                   \
      tessary_failure_ = error.what();                                                            \
    }                                                                                             \
    if (tessary_failure_.starts_with(::tessary::test::PostgresKeeper::kMissing)) {                \
      TESSARY_PREREQUISITE_MISSING(tessary_failure_);                                             \
    }                                                                                             \
    ASSERT_EQ(tessary_failure_, "");                                                              \
  } while (false)
