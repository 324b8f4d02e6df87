// The whole Linux client against the real server, both in a network namespace of their own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "client/client_options.h"
#include "client/client_run.h"
#include "client/http_download.h"
#include "client/logon_report_sender.h"
#include "client/logon_run.h"
#include "client/machine_name.h"
#include "client/network_drive_list.h"
#include "client/reachability_probe.h"
#include "client/server_choice.h"
#include "client/user_name.h"
#include "drive_folder.h"
#include "private_network.h"
#include "protocol/logon_report.h"
#include "protocol/url_text.h"
#include "share_listener.h"
#include "system/server_failover.h"
#include "silent_server.h"
#include "tests/prerequisite.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;
using testing::fnRunProcess;
using testing::TBackgroundProcess;
using testing::TTempDriveFolder;

constexpr std::uint16_t kServerPort = 2560;
constexpr char kDoneToken[] = "OKRWBGU9497|JTI-PJ";

class ClientProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = testing::fnEnterPrivateLoopbackNetwork();
    if (!why.empty()) TESSARY_PREREQUISITE_MISSING(why);
    systemDir_ = folder_.path() / "system";
    std::filesystem::create_directory(systemDir_);
  }

  void StartServer() {
    ::setenv("TESSARY_SYSTEM_DIR", systemDir_.c_str(), 1);
    server_ = std::make_unique<TBackgroundProcess>(std::vector<std::string>{TESSARY_SERVER_PROGRAM});
    ::unsetenv("TESSARY_SYSTEM_DIR");
    ASSERT_TRUE(testing::fnWaitForPort(kServerPort, 10s)) << "the server did not start listening";
  }

  // Stores an assignment for `user` through the server's own interface, as the console does.
  static void AddAssignment(const std::string& user, const std::string& letter, const std::string& path) {
    const std::string url = "http://127.0.0.1:2560/adddrive.html?tipo=0&username=" + fnPercentEncode(user) +
                            "&groupname=" + fnPercentEncode(user) + "&letra=" + fnPercentEncode(letter) +
                            "&ruta=" + fnPercentEncode(path) + "&ouser=0&ousername=&ouserpass=";
    ASSERT_EQ(fnHttpsDownload(url), kDoneToken) << letter << " " << path;
  }

  static testing::TProcessResult RunClient(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), TESSARY_CLIENT_PROGRAM);
    return fnRunProcess(arguments);
  }

  TTempDriveFolder folder_;
  std::filesystem::path systemDir_;
  std::unique_ptr<TBackgroundProcess> server_;
};

TEST_F(ClientProgram, ReplacesTheUsersNetworkDrivesWithTheListedOnes) {
  StartServer();
  const std::string user = fnGetUserName();
  // The "é" of this path falls on the boundary between the first and the second kilobyte of the
  // answer, wherever the reads of the download split it.
  const std::string longPath = "\\\\files\\" + std::string(1000, 'x') + "\xC3\xA9t";
  AddAssignment(user, "k", longPath);
  AddAssignment(user, "D", "\\\\files\\d");
  AddAssignment(user, "J", "\\\\files\\j");
  AddAssignment(user, "N", "\\\\files\\n");
  AddAssignment(user, "L", "\\\\files\\l-first");
  AddAssignment(user, "L", "\\\\files\\l-second");
  AddAssignment(user + "x", "Q", "\\\\files\\someone-else");
  folder_.WriteDevices("J: removable\nN: remote\n");
  folder_.WriteConnections("H: \\\\old\\h\nK: \\\\old\\k\nM: \\\\old\\m\n");

  // No host "files" exists here: with the probe off every drive is attempted, as before the probe.
  const auto run = RunClient({"  127.0.0.1 ", "/probe:0"});

  EXPECT_EQ(run.exitCode, kExitDone);
  EXPECT_EQ(run.stderrText, "Velmora: Error al desconectar unidad - Unidad: N\n");
  EXPECT_EQ(folder_.Connections(), "H: \\\\old\\h\nK: " + longPath + "\nL: \\\\files\\l-first\n");

  // The next logon finds the same drives remembered and puts the same ones back.
  const auto again = RunClient({"127.0.0.1", "/probe:0"});
  EXPECT_EQ(again.exitCode, kExitDone);
  EXPECT_EQ(folder_.Connections(), "H: \\\\old\\h\nK: " + longPath + "\nL: \\\\files\\l-first\n");
}

TEST_F(ClientProgram, UserWithoutAssignmentsKeepsTheirDrives) {
  StartServer();
  AddAssignment(fnGetUserName() + "x", "K", "\\\\files\\someone-else");
  folder_.WriteConnections("M: \\\\old\\m\n");

  const auto run = RunClient({"127.0.0.1"});

  EXPECT_EQ(run.exitCode, kExitDone);
  EXPECT_EQ(run.stderrText, "");
  EXPECT_EQ(folder_.Connections(), "M: \\\\old\\m\n");
}

TEST_F(ClientProgram, UnreachableServerTouchesNothing) {
  folder_.WriteConnections("M: \\\\old\\m\n");

  const auto run = RunClient({"127.0.0.1"});

  EXPECT_EQ(run.exitCode, kExitDone);
  EXPECT_EQ(run.stderrText, "");
  EXPECT_EQ(folder_.Connections(), "M: \\\\old\\m\n");
}

TEST_F(ClientProgram, ServerThatAcceptsAndNeverFinishesTheAnswerTouchesNothing) {
  // The start of a valid list for this user, then silence: the client gives up at its own time-out
  // and leaves the drives as they are.
  const std::string user = fnGetUserName();
  const std::string opening = "HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\nVIDIRAZ2015|1;0;" + user + ";" + user +
                              ";K;\\\\files\\k;0;;;1;0|";
  testing::TSilentServer server(kServerPort, opening);
  folder_.WriteConnections("M: \\\\old\\m\n");

  const auto started = std::chrono::steady_clock::now();
  const auto run = RunClient({"127.0.0.1"});

  // The download may take what is left of the run's budget, not its own longer limit.
  EXPECT_LT(std::chrono::steady_clock::now() - started, kRunBudget + 5s);
  EXPECT_EQ(run.exitCode, kExitDone);
  EXPECT_EQ(run.stderrText, "");
  EXPECT_EQ(folder_.Connections(), "M: \\\\old\\m\n");
}

// Shares on a server that answers, on one that never answers (its connection requests vanish) and
// on one that refuses at once: the silent and the refusing servers cost the logon one probe budget
// together, their drives are left and reported, the others are connected as ever.
TEST_F(ClientProgram, DrivesOnServersThatDoNotAnswerAreNotAttempted) {
  StartServer();
  const testing::TAnsweringShare live("127.0.0.1", kFileSharingPort);
  const testing::TBlackHoleShare dead("127.0.0.2", kFileSharingPort);
  const std::string user = fnGetUserName();
  AddAssignment(user, "K", "\\\\127.0.0.1\\live");
  AddAssignment(user, "L", "\\\\127.0.0.2\\dead");
  AddAssignment(user, "M", "\\\\127.0.0.3\\refusing");
  AddAssignment(user, "N", "\\\\127.0.0.1\\other");
  AddAssignment(user, "O", "\\\\127.0.0.2\\dead-too");
  const std::string connected = "K: \\\\127.0.0.1\\live\nN: \\\\127.0.0.1\\other\n";

  const struct {
    std::vector<std::string> arguments;
    std::chrono::milliseconds probe;
  } runs[] = {{{"127.0.0.1"}, kDefaultProbeBudget}, {{"/probe:300", "127.0.0.1"}, 300ms}};
  for (const auto& run : runs) {
    folder_.WriteConnections("M: \\\\old\\m\nP: \\\\old\\p\n");
    const auto started = std::chrono::steady_clock::now();
    const auto result = RunClient(run.arguments);
    const auto took = std::chrono::steady_clock::now() - started;

    EXPECT_EQ(result.exitCode, kExitDone);
    EXPECT_EQ(result.stderrText, "");
    EXPECT_EQ(folder_.Connections(), connected) << run.probe.count();
    EXPECT_GE(took, run.probe) << "the silent server was given up before the probe's budget";
    EXPECT_LT(took, run.probe + 3s) << "the logon waited past the probe's budget";
  }

  // What the run did with each drive, as it reports it.
  const TLogonRun run = fnRunLogon(TClientOptions{{"127.0.0.1"}, 300ms}, user);
  EXPECT_TRUE(run.bListValid);
  const std::vector<std::pair<std::string, TDriveOutcome>> expected = {
      {"K", TDriveOutcome::kConnected},         {"L", TDriveOutcome::kServerUnreachable},
      {"M", TDriveOutcome::kServerUnreachable}, {"N", TDriveOutcome::kConnected},
      {"O", TDriveOutcome::kServerUnreachable}};
  ASSERT_EQ(run.drives.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(run.drives[i].sLetter, expected[i].first);
    EXPECT_EQ(run.drives[i].outcome, expected[i].second) << expected[i].first;
  }
  EXPECT_EQ(run.drives[1].sPath, "\\\\127.0.0.2\\dead");
  EXPECT_EQ(fnUnattemptedDriveText(run.drives[1]), "Did not connect L: to \\\\127.0.0.2\\dead: its server did not answer");
  EXPECT_EQ(folder_.Connections(), connected);
}

// After its run the client hands the server a report of every drive, which the administrators'
// list then holds: connected, left because its server did not answer, skipped because a device holds
// the letter.
TEST_F(ClientProgram, TheRunsReportOfEachDriveIsKeptByTheServer) {
  StartServer();
  const testing::TAnsweringShare live("127.0.0.1", kFileSharingPort);
  const testing::TBlackHoleShare dead("127.0.0.2", kFileSharingPort);
  const std::string user = fnGetUserName();
  AddAssignment(user, "K", "\\\\127.0.0.1\\live");
  AddAssignment(user, "L", "\\\\127.0.0.2\\dead");
  AddAssignment(user, "j", "\\\\127.0.0.1\\on-a-device");
  folder_.WriteDevices("J: removable\n");

  const auto run = RunClient({"127.0.0.1", "/probe:300"});

  EXPECT_EQ(run.exitCode, kExitDone);
  EXPECT_EQ(folder_.Connections(), "K: \\\\127.0.0.1\\live\n");
  const std::vector<StoredLogonReport> reports =
      fnReadLogonReportList(fnHttpsDownload("http://127.0.0.1:2560/logonreports.html"));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].report.username, user);
  EXPECT_EQ(reports[0].report.machine, fnGetMachineName());
  EXPECT_NE(reports[0].report.machine, "");
  const std::vector<LogonReportDrive> expected = {
      {"K", "\\\\127.0.0.1\\live", LogonDriveResult::kConnected, 0},
      {"L", "\\\\127.0.0.2\\dead", LogonDriveResult::kServerUnreachable, 0},
      {"J", "\\\\127.0.0.1\\on-a-device", LogonDriveResult::kLetterInUse, 0},
  };
  EXPECT_EQ(reports[0].report.drives, expected);
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  EXPECT_LE(now.count() - reports[0].reported, 60);
}

// A server that gives the list and then holds the report's request without a word (or an older one
// that knows no reports) costs the logon no more than the report's own short time.
TEST_F(ClientProgram, ServerThatNeverAnswersTheReportDoesNotHoldTheLogon) {
  const testing::TAnsweringShare live("127.0.0.1", kFileSharingPort);
  const std::string user = fnGetUserName();
  const std::string list = "VIDIRAZ2015|1;0;" + user + ";" + user + ";K;\\\\127.0.0.1\\live;0;;;1;0|";
  const std::string answer =
      "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(list.size()) + "\r\nConnection: close\r\n\r\n" + list;
  testing::TSilentServer server(kServerPort, answer, 1);

  const auto started = std::chrono::steady_clock::now();
  const auto run = RunClient({"127.0.0.1"});
  const auto took = std::chrono::steady_clock::now() - started;

  EXPECT_EQ(run.exitCode, kExitDone);
  EXPECT_EQ(run.stderrText, "");
  EXPECT_EQ(folder_.Connections(), "K: \\\\127.0.0.1\\live\n");
  EXPECT_GE(took, kReportTimeout) << "the report was not sent, or not waited for";
  EXPECT_LT(took, kReportTimeout + 3s);
}

TEST_F(ClientProgram, OtherArgumentCountsShowTheAboutBoxAndSendNothing) {
  // A bare listener in the server's place: any request would wait in its queue.
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kServerPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  folder_.WriteConnections("M: \\\\old\\m\n");

  for (const auto& arguments : {std::vector<std::string>{}, std::vector<std::string>{"127.0.0.1", "extra"}}) {
    const auto run = RunClient(arguments);
    EXPECT_EQ(run.exitCode, kExitDone);
    EXPECT_EQ(run.stderrText,
              "QEL Velmora: QEL Velmora v1.0 - Logon client of Tessary: connects the network drives assigned to "
              "you. - https://www.qelvelmora.example/tessary\n");
  }
  pollfd waiting{listener, POLLIN, 0};
  EXPECT_EQ(poll(&waiting, 1, 0), 0) << "the client sent a request";
  EXPECT_EQ(folder_.Connections(), "M: \\\\old\\m\n");
  close(listener);
}

TEST_F(ClientProgram, UserNameThatLooksLikeQuerySyntaxReachesTheServerWhole) {
  StartServer();
  const std::string user = "ana maria&username=root#+";
  AddAssignment(user, "K", "\\\\files\\ana");
  AddAssignment("ana maria", "L", "\\\\files\\wrong-user");

  TQELNetworkDriveInt drives(user, "127.0.0.1");
  drives.fnLoadDrives();

  EXPECT_TRUE(drives.fniValid());
  ASSERT_EQ(drives.fnDriveCount(), 1);
  EXPECT_EQ(drives.fnDriveLetter(0), "K");
  EXPECT_EQ(drives.fnDrivePath(0), "\\\\files\\ana");
}

// Values that the record format cannot carry, each in each text field of an add and of an edit. All
// are refused with a log line naming the field, so neither getall, nor the drive list, nor the
// client ever sees a forged record; the last value is one that would give the user a drive Y: to
// another host.
TEST_F(ClientProgram, ValuesARecordCannotCarryAreRefusedAndNeverReachTheClient) {
  StartServer();
  const std::string user = fnGetUserName();
  AddAssignment(user, "K", "\\\\files\\k");
  const auto ask = [](const std::string& target) { return fnHttpsDownload("http://127.0.0.1:2560" + target); };
  const std::string stored = ask("/getall.html");
  const std::string id = stored.substr(0, stored.find(';'));
  ASSERT_EQ(stored, id + ";0;" + user + ";" + user + ";K;\\\\files\\k;0;;;1;0|");

  const std::string hostile[] = {
      ";", "|", "\r", "\n", std::string(1, '\0'),
      "\\\\files\\k|9;0;" + user + ";" + user + ";Y;\\\\attacker\\loot;0;;;1;0",
  };
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"username", user}, {"groupname", user}, {"letra", "M"}, {"ruta", "\\\\files\\m"}, {"ousername", "svc"},
      {"ouserpass", "pw"}};
  std::vector<std::string> expected_lines;
  for (const std::string& value : hostile) {
    for (const auto& [hostile_key, ignored] : fields) {
      std::string query = "tipo=0&ouser=1";
      for (const auto& [key, good_value] : fields) {
        query += "&" + key + "=" + fnPercentEncode(key == hostile_key ? value : good_value);
      }
      // A drive letter must be one letter A to Z, a rule that refuses these values before the record's.
      const std::string why =
          " The value of " + hostile_key +
          (hostile_key == "letra" ? " is not one letter from A to Z"
                                  : " holds a character a record cannot carry (\";\", \"|\" or a control character)");
      EXPECT_EQ(ask("/adddrive.html?" + query), "") << hostile_key << " " << fnPercentEncode(value);
      expected_lines.push_back("adddrive.html" + why);
      EXPECT_EQ(ask("/editdrive.html?id=" + id + "&enabled=1&deleted=0&" + query), "")
          << hostile_key << " " << fnPercentEncode(value);
      expected_lines.push_back("editdrive.html" + why);
    }
  }

  EXPECT_EQ(ask("/getall.html"), stored) << "nothing stored, nothing changed";
  EXPECT_EQ(ask("/drivebyuser.html?username=" + fnPercentEncode(user)),
            "VIDIRAZ2015|" + id + ";0;" + user + ";" + user + ";K;\\\\files\\k;0;;;1;0|");
  const auto run = RunClient({"127.0.0.1", "-probe:0"});
  EXPECT_EQ(run.exitCode, kExitDone);
  EXPECT_EQ(folder_.Connections(), "K: \\\\files\\k\n");

  const std::string log = testing::fnReadFile(systemDir_ / "netdrivebd.log");
  std::size_t at = 0;
  for (const std::string& line : expected_lines) {
    at = log.find(" - " + line + "\r\n", at);
    ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << line;
  }
}

// A list of servers is asked in its order until one answers: one that refuses, one whose connection
// requests vanish, one that fails inside (5xx) or one that accepts and says nothing leave the list to
// the next; a failure answer is that server's answer and the drives stay as they are.
TEST_F(ClientProgram, TheServersOfTheListAreAskedInTurnUntilOneAnswers) {
  const std::string user = fnGetUserName();
  const std::string list = "VIDIRAZ2015|1;0;" + user + ";" + user + ";K;\\\\files\\k;0;;;1;0|";
  const auto http = [](const std::string& status, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
  };
  const testing::TSilentServer answering(kServerPort, http("200 OK", list), SIZE_MAX, "127.0.0.1");
  const testing::TBlackHoleShare vanishing("127.0.0.2", kServerPort);
  // 127.0.0.3: nothing listens, the connection is refused.
  const testing::TSilentServer failing(kServerPort, http("500 Internal Server Error", ""), SIZE_MAX, "127.0.0.4");
  const testing::TSilentServer refusing(kServerPort, http("200 OK", ""), SIZE_MAX, "127.0.0.5");
  const testing::TSilentServer hung(kServerPort, "", SIZE_MAX, "127.0.0.6");

  const struct {
    std::string servers;
    bool connected;
    std::chrono::milliseconds at_least;  // what the servers passed over cost
  } cases[] = {
      {"127.0.0.1, 127.0.0.3", true, 0ms},
      {"127.0.0.3, 127.0.0.2, 127.0.0.4, 127.0.0.1", true, kListedServerConnectTimeout},
      {"127.0.0.6 127.0.0.1", true, kListedServerAnswerTimeout},
      {"127.0.0.5, 127.0.0.1", false, 0ms},
      {"127.0.0.3, 127.0.0.4", false, 0ms},
      // A lone server keeps the usual time to connect.
      {"127.0.0.2", false, TDownloadTimeouts{}.connect},
  };
  for (const auto& c : cases) {
    folder_.WriteConnections("M: \\\\old\\m\n");
    const std::size_t asked_before = answering.Accepted();
    const auto started = std::chrono::steady_clock::now();
    const auto run = RunClient({c.servers, "/probe:0"});
    const auto took = std::chrono::steady_clock::now() - started;
    if (c.connected) {
      // The list and then the logon's report, both from the server that answered; the report's
      // connection may still be waiting to be accepted when the client has ended.
      const auto given_up = std::chrono::steady_clock::now() + 2s;
      while (answering.Accepted() - asked_before < 2 && std::chrono::steady_clock::now() < given_up) {
        std::this_thread::sleep_for(10ms);
      }
      EXPECT_EQ(answering.Accepted() - asked_before, 2u) << c.servers;
    }

    EXPECT_EQ(run.exitCode, kExitDone) << c.servers;
    EXPECT_EQ(run.stderrText, "") << c.servers;
    EXPECT_EQ(folder_.Connections(), c.connected ? "K: \\\\files\\k\n" : "M: \\\\old\\m\n") << c.servers;
    EXPECT_GE(took, c.at_least) << c.servers;
    // The report's wait (the answering stand-in keeps its connections open) and some slack.
    EXPECT_LT(took, c.at_least + kReportTimeout + 2s) << c.servers;
  }
}

// A wrong server argument asks nobody and says what is wrong.
TEST_F(ClientProgram, AWrongServerListAsksNobody) {
  const testing::TSilentServer hung(kServerPort, "", SIZE_MAX, "127.0.0.1");
  folder_.WriteConnections("M: \\\\old\\m\n");

  const auto started = std::chrono::steady_clock::now();
  const auto run = RunClient({"127.0.0.1,,127.0.0.2"});

  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s) << "the hung server was asked";
  EXPECT_EQ(run.exitCode, kExitFailed);
  EXPECT_EQ(run.stderrText,
            "TessaryCli: The server argument \"127.0.0.1,,127.0.0.2\" cannot be used: an entry between commas is empty\n");
  EXPECT_EQ(folder_.Connections(), "M: \\\\old\\m\n");
}

}  // namespace
}  // namespace tessary
