// Two real TessarySvr on one PostgreSQL, on two addresses of a private network: the logon client and
// the console, given both, go on with the second when the first is stopped.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/http_download.h"
#include "client/user_name.h"
#include "console/core/console.h"
#include "console/core/server_api.h"
#include "protocol/logon_report.h"
#include "protocol/url_text.h"
#include "system/http_get.h"
#include "tests/client/private_network.h"
#include "tests/neighbour_network.h"
#include "tests/postgres_server.h"
#include "tests/prerequisite.h"
#include "tests/temp_dir.h"

extern char** environ;

namespace tessary {
namespace {

using namespace std::chrono_literals;
using testing::TNeighbourNetwork;
namespace fs = std::filesystem;

constexpr const char* kDone = "OKRWBGU9497|JTI-PJ";
constexpr const char* kFirst = "127.0.0.1";  // the first server, in the test's own network
const std::string kSecond = TNeighbourNetwork::kFarAddress;

// `argv` started with `environment` added to the test's own, its standard error into `stderr_file`.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const std::string& stderr_file) {
  std::vector<std::string> variables(environment);
  for (char** variable = environ; *variable != nullptr; ++variable) variables.emplace_back(*variable);
  std::vector<char*> arguments;
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& variable : variables) envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, arguments[0], &actions, nullptr, arguments.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

int ExitStatus(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// One TessarySvr with a system folder of its own.
class ServerProcess {
 public:
  ServerProcess(const fs::path& folder, const std::string& settings) : folder_(folder) {
    fs::create_directories(folder_);
    std::ofstream(folder_ / "server.conf") << settings;
  }
  ~ServerProcess() { Stop(); }

  const fs::path& Folder() const { return folder_; }

  void Start() {
    const std::string dir = folder_.string() + "/";
    pid_ = Spawn({TESSARY_SERVER_PROGRAM}, {"TESSARY_SYSTEM_DIR=" + dir, "TESSARY_SERVER_CONF=" + dir + "server.conf",
                                            "TESSARY_DIRECTORY_CONF=" + dir + "directory.conf"},
                 dir + "stderr.txt");
  }
  // Stops it as a service manager does, and waits for its end.
  int Stop() {
    if (pid_ <= 0) return 0;
    ::kill(pid_, SIGTERM);
    const int status = ExitStatus(pid_);
    pid_ = -1;
    return status;
  }
  std::string Log() const { return FileText((folder_ / "netdrivebd.log").string()); }

 private:
  fs::path folder_;
  pid_t pid_ = -1;
};

// True once `host` answers its home page.
bool Answers(const std::string& host, std::chrono::milliseconds within) {
  for (auto waited = 0ms; waited < within; waited += 50ms) {
    if (fnHttpGet("http://" + host + ":2560/", HttpGetOptions{"test", 500ms, 1s}).outcome ==
        HttpGetResult::Outcome::kAnswered) {
      return true;
    }
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

class TwoServersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // PostgreSQL first, from the machine's own network: it listens on a socket file only.
    test::PostgresServer* postgres = nullptr;
    try {
      postgres = test::fnSharedPostgres();
    } catch (const std::exception& error) {
      FAIL() << error.what();
    }
    if (postgres == nullptr) TESSARY_PREREQUISITE_MISSING("PostgreSQL's initdb and pg_ctl are not installed");
    const std::string refused = testing::fnEnterPrivateLoopbackNetwork();
    if (!refused.empty()) TESSARY_PREREQUISITE_MISSING(refused);
    try {
      neighbour_ = std::make_unique<TNeighbourNetwork>();
    } catch (const std::exception& error) {
      TESSARY_PREREQUISITE_MISSING(std::string("no second network beside the private one (") + error.what() + ")");
    }
    // Both servers: one store, and the console's machine (the near end of the cable) allowed to
    // administer the second, which it reaches from another address than its own.
    const std::string settings = "[server]\nstore = " + postgres->NewDatabase() + "\nadmin_allow = " +
                                 TNeighbourNetwork::kNearAddress + "\n";
    first_ = std::make_unique<ServerProcess>(dir_.path() / "first", settings);
    second_ = std::make_unique<ServerProcess>(dir_.path() / "second", settings);
    first_->Start();
    ASSERT_TRUE(Answers(kFirst, 20s)) << first_->Log();
    // Every server of a store reads the same key file: copied with its permissions kept.
    fs::copy_file(first_->Folder() / "netdrivebd.key", second_->Folder() / "netdrivebd.key");
    ASSERT_EQ(fs::status(second_->Folder() / "netdrivebd.key").permissions(),
              fs::status(first_->Folder() / "netdrivebd.key").permissions());
    neighbour_->fnInside([this] { second_->Start(); });
    ASSERT_TRUE(Answers(kSecond, 20s)) << second_->Log();
  }

  static std::string AddUrl(const std::string& server, const std::string& user, const std::string& letter,
                            const std::string& path) {
    return "http://" + server + ":2560/adddrive.html?tipo=0&username=" + fnPercentEncode(user) +
           "&groupname=" + fnPercentEncode(user) + "&letra=" + letter + "&ruta=" + fnPercentEncode(path) +
           "&ouser=1&ousername=svc&ouserpass=" + fnPercentEncode("s3cret no");
  }

  TempDir dir_;
  std::unique_ptr<TNeighbourNetwork> neighbour_;
  std::unique_ptr<ServerProcess> first_;
  std::unique_ptr<ServerProcess> second_;
};

// Logon runs of the real client, given both servers, go on while the first server is stopped in
// their midst: every run gets its drive, the runs after the stop from the second server, which also
// keeps their reports.
TEST_F(TwoServersTest, NoLogonFailsWhenTheFirstServerStopsDuringALogonLoad) {
  const std::string user = fnGetUserName();
  ASSERT_EQ(fnHttpsDownload(AddUrl(kFirst, user, "K", "\\\\files\\k")), kDone);
  // The second server reads what the first wrote, the sealed password included.
  const std::string all = fnHttpsDownload("http://" + kSecond + ":2560/getall.html");
  EXPECT_NE(all.find(";K;\\\\files\\k;1;svc;s3cret no;1;0|"), std::string::npos) << all;

  constexpr int kWorkers = 3;
  std::atomic<bool> stopped{false};
  std::atomic<bool> done{false};
  std::atomic<int> runs_after_stop{0};
  std::vector<std::vector<std::string>> failures(kWorkers);
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      const fs::path drives = dir_.path() / ("drives" + std::to_string(w));
      fs::create_directories(drives);
      const std::string connections = (drives / "connections").string();
      for (int run = 0; !done; ++run) {
        std::ofstream(connections, std::ios::trunc) << "M: \\\\old\\m\n";
        const bool after = stopped;
        const std::string stderr_file = (drives / "stderr.txt").string();
        const pid_t pid = Spawn({TESSARY_CLIENT_PROGRAM, kFirst + std::string(", ") + kSecond, "/probe:0"},
                                {"TESSARY_DRIVES_DIR=" + drives.string()}, stderr_file);
        const int status = ExitStatus(pid);
        const std::string got = FileText(connections);
        const std::string errors = FileText(stderr_file);
        if (status != 0 || got != "K: \\\\files\\k\n" || !errors.empty()) {
          failures[static_cast<std::size_t>(w)].push_back("run " + std::to_string(run) + ": exit " +
                                                          std::to_string(status) + ", drives [" + got + "], stderr [" +
                                                          errors + "]");
        }
        if (after) ++runs_after_stop;
      }
    });
  }
  std::this_thread::sleep_for(1500ms);
  const auto stopped_at = std::chrono::system_clock::now();
  EXPECT_EQ(first_->Stop(), 0);
  stopped = true;
  for (auto waited = 0ms; runs_after_stop < 10 * kWorkers && waited < 60s; waited += 50ms) {
    std::this_thread::sleep_for(50ms);
  }
  done = true;
  for (std::thread& worker : workers) worker.join();

  EXPECT_GE(runs_after_stop, 10 * kWorkers);
  for (int w = 0; w < kWorkers; ++w) EXPECT_EQ(failures[static_cast<std::size_t>(w)], std::vector<std::string>{}) << w;
  EXPECT_FALSE(Answers(kFirst, 200ms)) << "the first server still answers";
  // The report of a run after the stop went to the server that gave its list: the second.
  const std::vector<StoredLogonReport> reports =
      fnReadLogonReportList(fnHttpsDownload("http://" + kSecond + ":2560/logonreports.html"));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].report.username, user);
  EXPECT_GE(reports[0].reported,
            std::chrono::duration_cast<std::chrono::seconds>(stopped_at.time_since_epoch()).count() - 1);
}

// The console core given both servers: requests go to the first while it answers, to the second once
// the first is stopped, and stay there.
TEST_F(TwoServersTest, TheConsoleGoesOnWithTheSecondServerWhenTheFirstStops) {
  TServerApi api([] { return std::string(kFirst) + ", " + kSecond; });
  TConsole console(api);
  console.fnLoadUsersAndGroups(true);
  EXPECT_TRUE(console.bServerConnected());
  EXPECT_EQ(api.ServerInUse(), kFirst);
  ASSERT_TRUE(api.fnAddDrive({false, "ana", "K", "\\\\fs\\ana", "", ""}).fniDone());

  EXPECT_EQ(first_->Stop(), 0);
  const RequestResult added = api.fnAddDrive({false, "ana", "L", "\\\\fs\\ana-l", "", ""});
  EXPECT_TRUE(added.fniDone()) << fnFaultText(added);
  EXPECT_EQ(api.ServerInUse(), kSecond);
  console.fnLoadUsersAndGroups(true);
  EXPECT_TRUE(console.bServerConnected());
  EXPECT_EQ(console.Messages().back().text, "Synchronize with server: OK");
  // Both changes are in the one store, read through the second server.
  const RequestResult all = api.fnReadAll();
  ASSERT_TRUE(all.fniDone());
  EXPECT_NE(all.body.find(";K;\\\\fs\\ana;"), std::string::npos) << all.body;
  EXPECT_NE(all.body.find(";L;\\\\fs\\ana-l;"), std::string::npos) << all.body;
  EXPECT_EQ(api.ServerInUse(), kSecond);
}

}  // namespace
}  // namespace tessary
