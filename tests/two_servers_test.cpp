// Two real TessarySvr on one PostgreSQL (tests/two_servers.h): the logon client and the console,
// given both, go on with the second when the first is stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "client/http_download.h"
#include "client/user_name.h"
#include "console/core/console.h"
#include "console/core/server_api.h"
#include "protocol/logon_report.h"
#include "protocol/url_text.h"
#include "tests/child_process.h"
#include "tests/file_bytes.h"
#include "tests/two_servers.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;
using TwoServersTest = testing::TwoServersOnOnePostgres;
namespace fs = std::filesystem;

constexpr const char* kDone = "OKRWBGU9497|JTI-PJ";
const std::string kFirst = testing::kFirstServer;
const std::string kSecond = testing::kSecondServer;

std::string AddUrl(const std::string& server, const std::string& user, const std::string& letter,
                   const std::string& path) {
  return "http://" + server + ":2560/adddrive.html?tipo=0&username=" + fnPercentEncode(user) +
         "&groupname=" + fnPercentEncode(user) + "&letra=" + letter + "&ruta=" + fnPercentEncode(path) +
         "&ouser=1&ousername=svc&ouserpass=" + fnPercentEncode("s3cret no");
}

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
        ChildProcess client(TESSARY_CLIENT_PROGRAM, {kFirst + ", " + kSecond, "/probe:0"},
                            {{"TESSARY_DRIVES_DIR", drives.string()}}, drives / "stderr.txt");
        const int status = client.Wait(60s).value_or(-1);
        const std::string got = ReadFileBytes(connections);
        const std::string errors = client.Stderr();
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
  EXPECT_FALSE(testing::fnAnswers(kFirst, 200ms)) << "the first server still answers";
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
