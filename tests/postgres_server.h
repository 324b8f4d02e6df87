#pragma once
// A real PostgreSQL server for tests: initdb makes a cluster in a temporary folder and pg_ctl starts it
// listening on a Unix socket in that folder only (no TCP), trusting local connections of the account
// "tessary". Run as an unprivileged account when the tests run as root, as the server demands. The
// programs come from PATH or Debian's /usr/lib/postgresql/<version>/bin (the newest there).

#include <string>
#include <vector>

namespace tessary::test {

class PostgresServer {
 public:
  // Where initdb and pg_ctl are, ending in a separator; empty when they are nowhere to be found.
  static std::string ProgramFolder();

  // Makes the cluster and starts the server; throws std::runtime_error with pg_ctl's log when it
  // does not come up.
  PostgresServer();
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  void Start();  // on the same data as before; waits until it accepts connections
  void Stop();   // waits until the server has ended

  // A new, empty database of its own, as a postgresql:// address with no password.
  std::string NewDatabase();
  // The address of the database `name`.
  std::string Conninfo(const std::string& name) const;

 private:
  // `arguments` run to their end as the server's account; throws with `what` and the log on failure.
  void Run(const std::string& what, std::vector<std::string> arguments) const;

  std::string programs_;
  std::string folder_;
  int databases_ = 0;
};

// The one server of the test program, started at the first call and stopped at its end; null when
// PostgreSQL is not installed.
PostgresServer* fnSharedPostgres();

}  // namespace tessary::test
