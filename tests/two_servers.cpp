#include "tests/two_servers.h"

#include <signal.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "system/http_get.h"
#include "tests/client/private_network.h"
#include "tests/file_bytes.h"
#include "tests/log_messages.h"
#include "tests/prerequisite.h"

namespace tessary::testing {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool fnAnswers(const std::string& server, std::chrono::milliseconds within) {
  for (auto waited = 0ms; waited < within; waited += 50ms) {
    const std::string home = "http://" + server + ":" + std::to_string(kServerPort) + "/";
    if (fnHttpGet(home, HttpGetOptions{"test", 500ms, 1s}).outcome == HttpGetResult::Outcome::kAnswered) {
      return true;
    }
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

TServerProcess::TServerProcess(const fs::path& folder, const std::string& settings) : folder_(folder) {
  fs::create_directories(folder_);
  std::ofstream(folder_ / "server.conf") << settings;
  std::ofstream(folder_ / "directory.conf") << "[directory]\nbackend=file\ndomain=EXAMPLE\nfile=directory.txt\n";
  std::ofstream(folder_ / "directory.txt") << "group ventas\nuser ana: ventas\n";
}

void TServerProcess::Start() {
  const std::string dir = folder_.string() + "/";
  process_ = std::make_unique<ChildProcess>(
      TESSARY_SERVER_PROGRAM, std::vector<std::string>{},
      std::map<std::string, std::string>{{"TESSARY_SYSTEM_DIR", dir},
                                         {"TESSARY_SERVER_CONF", dir + "server.conf"},
                                         {"TESSARY_DIRECTORY_CONF", dir + "directory.conf"}},
      folder_ / "stderr.txt");
}

int TServerProcess::Stop() {
  if (!process_) return 0;
  process_->Signal(SIGTERM);
  const std::optional<int> code = process_->Wait();
  process_.reset();  // killed when it did not end
  return code.value_or(-1);
}

std::string TServerProcess::Log() const { return ReadFileBytes(folder_ / "netdrivebd.log"); }

std::vector<std::string> TServerProcess::LogMessages() const { return fnLogMessages(folder_ / "netdrivebd.log"); }

void TwoServersOnOnePostgres::SetUp() {
  // The database first, while the test is still in the machine's own namespaces: the keeper that
  // runs PostgreSQL stays there, and the servers reach it through its socket file.
  keeper_ = &test::PostgresKeeper::Shared();
  TESSARY_KEPT_POSTGRES_DATABASE(conninfo_);
  const std::string refused = fnEnterPrivateLoopbackNetwork();
  if (!refused.empty()) TESSARY_PREREQUISITE_MISSING(refused);
  try {
    neighbour_ = std::make_unique<TNeighbourNetwork>();
  } catch (const std::exception& error) {
    TESSARY_PREREQUISITE_MISSING(std::string("no second network beside the private one (") + error.what() + ")");
  }
  // The second server sees the test's machine at the near end of the cable, not on its loopback.
  const std::string settings =
      "[server]\nstore = " + conninfo_ + "\nadmin_allow = " + TNeighbourNetwork::kNearAddress + "\n";
  first_ = std::make_unique<TServerProcess>(dir_.path() / "first", settings);
  second_ = std::make_unique<TServerProcess>(dir_.path() / "second", settings);
  first_->Start();
  ASSERT_TRUE(fnAnswers(kFirstServer, 20s)) << first_->Log();
  // Every server of a store reads the same key file: copied with its permissions kept.
  fs::copy_file(first_->Folder() / "netdrivebd.key", second_->Folder() / "netdrivebd.key");
  ASSERT_EQ(fs::status(second_->Folder() / "netdrivebd.key").permissions(),
            fs::status(first_->Folder() / "netdrivebd.key").permissions());
  neighbour_->fnInside([this] { second_->Start(); });
  ASSERT_TRUE(fnAnswers(kSecondServer, 20s)) << second_->Log();
}

}  // namespace tessary::testing
