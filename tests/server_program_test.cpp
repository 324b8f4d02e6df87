// TessarySvr itself, run as a process: its start, serving and stop.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/port_holder.h"
#include "tests/server_program.h"
#include "tests/temp_dir.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;

// Drives the server as a separate process and judges it only from outside: by its raw HTTP
// answers, its exit status, its log file and its standard error. A test starts it through the
// fixture, talks to it over sockets and, where the end matters, stops it with a signal and reads
// the last log line after the process has gone. The administration tests also give the private
// network two further addresses, so that one test process can speak both as the server's own
// machine and as another one. Settings files are written before the start.
TEST_F(ServerProgramTest, ServesEveryAddressOnItsPortAndStopsOnTerm) {
  StartProgram();
  EXPECT_EQ(fnBodyOf(fnGetRaw(kPort, "/adddrive.html?tipo=0&username=ana&groupname=ana&letra=K&ruta=%5C%5Cfs%5Ck"
                                     "&ouser=0")),
            "OKRWBGU9497|JTI-PJ");
  RawConnection over_ipv6(kPort, "::1");
  over_ipv6.Send("GET /drivebyuser.html?username=ana HTTP/1.1\r\n\r\n");
  const std::string listed = fnBodyOf(over_ipv6.ReadToEnd());
  EXPECT_EQ(listed.substr(0, 12), "VIDIRAZ2015|") << listed;
  // The row was added over IPv4 and is read back over IPv6, so both listeners share one store. The
  // search begins at the semicolon after the row's id, which leaves the id open, and %5C%5Cfs%5Ck
  // has to come back decoded as \\fs\k.
  EXPECT_NE(listed.find(";0;ana;ana;K;\\\\fs\\k;0;;;1;0|"), std::string::npos) << listed;

  const int status = StopWith(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  const auto messages = LogMessages();
  const std::vector<std::string> start = {
      "Iniciando servicio",
      "Base de datos local abierto: " + dir_.dir() + "netdrivebd.db3",
      "Servicio HTTP iniciado puerto 2560",
  };
  std::vector<std::string> start_steps;
  // Keeps only the three expected lines, in log order. Other lines between them, such as the one
  // for the domain, do not matter, but a missing, repeated or swapped step makes the result differ
  // from `start`.
  std::copy_if(messages.begin(), messages.end(), std::back_inserter(start_steps),
               [&](const std::string& message) { return std::find(start.begin(), start.end(), message) != start.end(); });
  EXPECT_EQ(start_steps, start);
  // back() on an empty vector is undefined, so an empty log has to end the test here.
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "Parando servicio");
}

TEST_F(ServerProgramTest, StopsOnInterruptWithoutWaitingForIdleClients) {
  StartProgram();
  RawConnection idle(kPort);
  RawConnection half(kPort);
  // The request breaks off inside a header name, with no blank line after it, so the server has to
  // keep reading. `idle` covers the client that has sent nothing at all.
  half.Send("GET /getall.html HTTP/1.1\r\nHo");
  std::this_thread::sleep_for(100ms);  // both accepted and waiting for their requests

  const int status = StopWith(SIGINT);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  // Had the stop waited for their requests, they would have been refused with 408 at the read limit.
  EXPECT_TRUE(idle.ClosedSilently());
  EXPECT_TRUE(half.ClosedSilently());
  EXPECT_EQ(LogMessages().back(), "Parando servicio");
}

// What a person who starts the program in a terminal reads: where it listens and keeps its files
// once it is up, and that it stopped, each on one line of standard error.
TEST_F(ServerProgramTest, TellsAPersonWhereItListensAndWhenItStops) {
  struct Case {
    const char* name;
    const char* directory_settings;  // nullptr: no directory settings file
    const char* directory_state;
  };
  // The domain is given as EXAMPLE and expected back as "example", so the line shows the
  // lower-cased form. The unknown backend changes only the end of the line: the program still has
  // to start, stop and exit with 0.
  const Case cases[] = {
      {"no settings file", nullptr, " (no domain)"},
      {"a directory file", "[directory]\nbackend=file\ndomain=EXAMPLE\nfile=directory.txt\n", " (domain example)"},
      {"an unknown backend", "[directory]\nbackend=nis\ndomain=EXAMPLE\n", " (unusable, see the log)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder for each case keeps one case's directory.conf from reaching the next. Standard
    // error still goes to the fixture's dir_, where each launch truncates it, so StderrLines()
    // holds the current run alone.
    const TempDir dir;
    if (c.directory_settings != nullptr) std::ofstream(dir.path() / "directory.conf") << c.directory_settings;
    std::ofstream(dir.path() / "directory.txt") << "";
    StartProgram(dir.dir());
    // A fatal failure inside StartProgram returns only from StartProgram. Without this check the
    // loop would go on to signal a program that may not be running.
    ASSERT_FALSE(HasFatalFailure());
    // StopWith waits for the process to end, which frees the fixed port for the next case, and
    // sets pid_ back to -1.
    const int status = StopWith(SIGINT);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(StderrLines(), (std::vector<std::string>{
                                 "Tessary Srv listening on port 2560 (every address); system folder " + dir.dir() +
                                     "; log " + dir.dir() + "netdrivebd.log; directory " + dir.dir() +
                                     "directory.conf" + c.directory_state,
                                 "Tessary Srv stopped",
                             }));
  }
}

// Another program on the port: the start fails after the log says why, and the person is told.
TEST_F(ServerProgramTest, ATakenPortEndsTheProgramWithTheReason) {
  PortHolder holder(kPort);
  ASSERT_TRUE(holder.Held());
  // LaunchProgram and not StartProgram, which would poll the port for an answer although this
  // program is expected to end without ever listening.
  LaunchProgram(dir_.dir());
  ASSERT_FALSE(HasFatalFailure());
  const int status = WaitForEnd();
  // Status 1 is the program's own failure. The fixture's child exits with 126 or 127 when standard
  // error cannot be redirected or the program cannot be executed.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
  const std::string reason = "Could not listen on port 2560: Address already in use";
  EXPECT_EQ(StderrLines(), (std::vector<std::string>{"Service failed on start: " + reason}));
  const auto messages = LogMessages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "EHttpListenError error raised, con mensaje : " + reason);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "Servicio HTTP iniciado puerto 2560"), 0);
}

// A GET of `target` from a client at `address` of the private network, answered in full.
std::string GetFrom(const std::string& address, const std::string& target) {
  // A connection to one of the machine's own addresses also gets that address as its source, so
  // the server sees `address` as the client.
  RawConnection connection(kPort, address);
  connection.Send("GET " + target + " HTTP/1.1\r\nHost: server\r\n\r\n");
  return connection.ReadToEnd();
}

// Compared with the complete raw answer, so an added header or a body would fail the tests too.
const std::string kForbidden = "HTTP/1.1 403 Forbidden\r\nServer: Morvessa\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
const std::string kAddTarget = "/adddrive.html?tipo=0&username=ana&groupname=ana&letra=K&ruta=%5C%5Cfs%5Ck&ouser=0";

// The server's second address in the private network stands for another machine there.
constexpr char kOtherV4[] = "192.0.2.10";
constexpr char kOtherV6[] = "fd00::10";

class AdminAccessTest : public ServerProgramTest {
 protected:
  void SetUp() override {
    ServerProgramTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function. Going on would
    // try to add the addresses outside a private network.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(AddNetworkAddress(kOtherV4), "");
    ASSERT_EQ(AddNetworkAddress(kOtherV6), "");
  }

  // The temporary stream is closed at the end of the statement, so the text is on disk before a
  // later StartProgram. The path is the one LaunchProgram passes in TESSARY_SERVER_CONF.
  void WriteSettings(const std::string& text) const { std::ofstream(dir_.path() / "server.conf") << text; }

  bool Logged(const std::string& message) const {
    const auto messages = LogMessages();
    return std::find(messages.begin(), messages.end(), message) != messages.end();
  }
};

TEST_F(AdminAccessTest, ByDefaultOnlyTheServersOwnMachineAdministers) {
  StartProgram();
  for (const std::string own : {"127.0.0.1", "::1"}) {
    EXPECT_EQ(fnBodyOf(GetFrom(own, kAddTarget)), "OKRWBGU9497|JTI-PJ") << own;
    EXPECT_EQ(GetFrom(own, "/getall.html").substr(0, 15), "HTTP/1.1 200 OK") << own;
  }
  // Taken after both adds, as the state that the refused requests must leave untouched. It is
  // compared again at the end.
  const std::string stored = fnBodyOf(GetFrom("127.0.0.1", "/getall.html"));
  for (const std::string other : {kOtherV4, kOtherV6}) {
    // The list needs a single element type, hence c_str() on the one entry that is a std::string.
    for (const std::string target : {"/getall.html", "/cleardb.html", "/deldrive.html?id=1", "/delobject.html?obj=ana",
                                     kAddTarget.c_str(), "/editdrive.html?id=1&tipo=0&ouser=0&enabled=0&deleted=0"}) {
      EXPECT_EQ(GetFrom(other, target), kForbidden) << other << " " << target;
      // The log names the path without its query: "/deldrive.html?id=1" is logged as
      // "/deldrive.html". With no question mark, find gives npos and substr keeps the whole
      // target.
      const std::string path = target.substr(0, target.find('?'));
      EXPECT_TRUE(Logged("HTTP request refused: 403 " + path + " (" + other + ")")) << other << " " << path;
    }
    // What every workstation needs stays open.
    EXPECT_EQ(GetFrom(other, "/").substr(0, 15), "HTTP/1.1 200 OK") << other;
    EXPECT_EQ(GetFrom(other, "/index.html").substr(0, 15), "HTTP/1.1 200 OK") << other;
    EXPECT_EQ(fnBodyOf(GetFrom(other, "/drivebyuser.html?username=ana")).substr(0, 12), "VIDIRAZ2015|") << other;
  }
  EXPECT_EQ(fnBodyOf(GetFrom("127.0.0.1", "/getall.html")), stored) << "nothing changed";
}

TEST_F(AdminAccessTest, TheSettingAddsAddressesAndNetworks) {
  WriteSettings("[server]\nadmin_allow = 192.0.2.0/24\n");
  StartProgram();
  EXPECT_TRUE(Logged("Administration allowed from: 127.0.0.0/8, ::1, 192.0.2.0/24"));
  EXPECT_EQ(fnBodyOf(GetFrom(kOtherV4, kAddTarget)), "OKRWBGU9497|JTI-PJ");
  EXPECT_NE(fnBodyOf(GetFrom(kOtherV4, "/getall.html")), "");
  // An IPv4 network admits no IPv6 client, so the second address stays refused.
  EXPECT_EQ(GetFrom(kOtherV6, "/getall.html"), kForbidden);
  EXPECT_EQ(GetFrom("::1", "/getall.html").substr(0, 15), "HTTP/1.1 200 OK") << "the machine itself still may";
}

TEST_F(AdminAccessTest, AnUnusableSettingIsLoggedAndLeavesTheMachineItselfOnly) {
  // The first entry is valid and would admit fd00::10 by itself. Pairing it with an unusable one
  // shows that the setting is dropped as a whole.
  WriteSettings("[server]\nadmin_allow = fd00::/64, files.example\n");
  StartProgram();
  const auto messages = LogMessages();
  const auto line = std::find_if(messages.begin(), messages.end(), [](const std::string& message) {
    return message.find("\"files.example\"") != std::string::npos;
  });
  ASSERT_NE(line, messages.end()) << "a log line naming the entry";
  EXPECT_NE(line->find("server.conf"), std::string::npos) << *line;
  EXPECT_NE(line->find("administration stays limited to 127.0.0.0/8, ::1"), std::string::npos) << *line;
  EXPECT_EQ(GetFrom(kOtherV6, "/getall.html"), kForbidden) << "no entry of a bad setting counts";
  EXPECT_EQ(GetFrom("127.0.0.1", "/getall.html").substr(0, 15), "HTTP/1.1 200 OK");
}

}  // namespace
}  // namespace tessary
