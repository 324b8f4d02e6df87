#pragma once
// Two real TessarySvr on one PostgreSQL database, as two machines of one site: the first in the
// test's private network at kFirstServer, the second in a neighbour network beside it
// (tests/neighbour_network.h) at kSecondServer. Both listen on the fixed port 2560, read the same
// key file and the same directory file (ana is a member of the group ventas), and let the test's
// machine administer them from either of its addresses. The database is the shared keeper's
// (tests/postgres_keeper.h), so a test may stop and start it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/child_process.h"
#include "tests/neighbour_network.h"
#include "tests/postgres_keeper.h"
#include "tests/temp_dir.h"

namespace tessary::testing {

inline constexpr const char* kFirstServer = "127.0.0.1";
inline constexpr const char* kSecondServer = TNeighbourNetwork::kFarAddress;
inline constexpr std::uint16_t kServerPort = 2560;  // the program's fixed port, on both

// True once `server` (kFirstServer or kSecondServer) answers its home page; false after `within`.
bool fnAnswers(const std::string& server, std::chrono::milliseconds within);

// One TessarySvr with a system folder of its own, started in the calling thread's network.
class TServerProcess {
 public:
  // Writes its settings file `settings`, and the directory's files, into `folder`.
  TServerProcess(const std::filesystem::path& folder, const std::string& settings);

  const std::filesystem::path& Folder() const { return folder_; }

  void Start();
  // Stops it as a service manager does and gives its exit code once it has ended (0 when it was
  // not running; -1 when it did not end within 20 s, after which it is killed).
  int Stop();
  // Its log file's text, and the log's messages without their time stamps.
  std::string Log() const;
  std::vector<std::string> LogMessages() const;

 private:
  std::filesystem::path folder_;
  std::unique_ptr<ChildProcess> process_;
};

class TwoServersOnOnePostgres : public ::testing::Test {
 protected:
  void SetUp() override;

  test::PostgresKeeper* keeper_ = nullptr;
  std::string conninfo_;  // the servers' database
  TempDir dir_;
  std::unique_ptr<TNeighbourNetwork> neighbour_;
  std::unique_ptr<TServerProcess> first_;
  std::unique_ptr<TServerProcess> second_;
};

}  // namespace tessary::testing
