#pragma once
// The real TessarySvr for the console's tests, started as a process inside the test's own private
// network (only a loopback device), where it listens on its fixed port 2560.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/temp_dir.h"

namespace tessary::console_testing {

// Moves the process into a private network once; must run while the process has one thread. Empty
// when that worked, else why not.
const std::string& fnEnterTestNetwork();

// Whether a test that needs the private network must fail rather than be skipped (env CI set).
bool fniMustNotSkip();

class TTestServer {
 public:
  // Starts the server on a fresh system folder and waits until it answers. `directory_conf`: the
  // directory settings file it is given (TESSARY_DIRECTORY_CONF); none: the machine's own.
  explicit TTestServer(std::string directory_conf = {});
  ~TTestServer();
  TTestServer(const TTestServer&) = delete;
  TTestServer& operator=(const TTestServer&) = delete;

  void fnStop();
  // Starts it again on the same store.
  void fnStart();

  std::string fnDatabasePath() const { return dir_.dir() + "netdrivebd.db3"; }

  // Makes the next assignment ids start at `first_id` (the store's own id sequence is moved on).
  void fnMoveIdsTo(long long first_id) const;

 private:
  TempDir dir_;
  std::string directory_conf_;
  pid_t pid_ = -1;
};

// Answers of the server asked directly over a socket, apart from the console's own client.
std::string fnServerGet(const std::string& target);
// The server's getall answer split into records, each record into its fields.
std::vector<std::vector<std::string>> fnServerRecords();
// Adds an assignment through the server's own interface; returns its answer body.
std::string fnServerAdd(const std::string& tipo, const std::string& name, const std::string& letter,
                        const std::string& path, const std::string& own_user = "", const std::string& own_password = "");

}  // namespace tessary::console_testing
