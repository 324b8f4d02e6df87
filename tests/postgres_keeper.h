#pragma once
// A PostgreSQL server (postgres_server.h) run by a child process that the test forks before it moves
// into namespaces of its own. The server's account is not known inside a test's user namespace, so
// the server could neither be stopped nor started from there; the keeper, outside, can. Programs
// inside reach the server through its Unix socket, which no network namespace hides.

#include <sys/types.h>

#include <string>

namespace tessary::test {

class PostgresKeeper {
 public:
  // The keeper of the test program, forked at the first call, which must come before the program
  // moves into namespaces of its own while it has one thread only; it ends with the program. Throws
  // std::runtime_error, whose message starts with kMissing when PostgreSQL is not installed.
  static PostgresKeeper& Shared();

  // Forks the keeper, which starts a server. As Shared.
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
