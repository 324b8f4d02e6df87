// TessarySvr itself, run as a process. Each test moves into a network namespace of its own first,
// where only a loopback device exists: the program can listen on its fixed port 2560 on every
// address without meeting another server or being reachable from outside.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/file_bytes.h"
#include "tests/log_messages.h"
#include "tests/prerequisite.h"
#include "tests/private_network.h"
#include "tests/raw_http_client.h"
#include "tests/temp_dir.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kPort = 2560;

class ServerProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string refused = EnterPrivateNetwork();
    if (!refused.empty()) TESSARY_PREREQUISITE_MISSING("no private network namespace here (" + refused + ")");
  }

  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // Starts the program on the temporary system folder and waits until it answers on 2560.
  void StartProgram() {
    const std::string system_dir = "TESSARY_SYSTEM_DIR=" + dir_.dir();
    pid_ = ::fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      char* const argv[] = {const_cast<char*>(TESSARY_SERVER_PROGRAM), nullptr};
      char* const envp[] = {const_cast<char*>(system_dir.c_str()), nullptr};
      ::execve(TESSARY_SERVER_PROGRAM, argv, envp);
      ::_exit(127);
    }
    for (auto waited = 0ms; waited < 20s; waited += 20ms) {
      try {
        RawConnection probe(kPort);
        return;
      } catch (const std::runtime_error&) {
        std::this_thread::sleep_for(20ms);
      }
    }
    FAIL() << "the program never listened on port " << kPort;
  }

  // Sends `signal` and returns the program's exit status once it has ended.
  int StopWith(int signal) {
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

  std::vector<std::string> LogMessages() const { return fnLogMessages(dir_.path() / "netdrivebd.log"); }

  TempDir dir_;
  pid_t pid_ = -1;
};

TEST_F(ServerProgramTest, ServesEveryAddressOnItsPortAndStopsOnTerm) {
  StartProgram();
  EXPECT_EQ(fnBodyOf(fnGetRaw(kPort, "/adddrive.html?tipo=0&username=ana&groupname=ana&letra=K&ruta=%5C%5Cfs%5Ck"
                                     "&ouser=0")),
            "OKRWBGU9497|JTI-PJ");
  RawConnection over_ipv6(kPort, "::1");
  over_ipv6.Send("GET /drivebyuser.html?username=ana HTTP/1.1\r\n\r\n");
  const std::string listed = fnBodyOf(over_ipv6.ReadToEnd());
  EXPECT_EQ(listed.substr(0, 12), "VIDIRAZ2015|") << listed;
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
  std::copy_if(messages.begin(), messages.end(), std::back_inserter(start_steps),
               [&](const std::string& message) { return std::find(start.begin(), start.end(), message) != start.end(); });
  EXPECT_EQ(start_steps, start);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "Parando servicio");
}

TEST_F(ServerProgramTest, StopsOnInterruptWithoutWaitingForIdleClients) {
  StartProgram();
  RawConnection idle(kPort);
  RawConnection half(kPort);
  half.Send("GET /getall.html HTTP/1.1\r\nHo");
  std::this_thread::sleep_for(100ms);  // both accepted and waiting for their requests

  const int status = StopWith(SIGINT);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  // Had the stop waited for their requests, they would have been refused with 408 at the read limit.
  EXPECT_TRUE(idle.ClosedSilently());
  EXPECT_TRUE(half.ClosedSilently());
  EXPECT_EQ(LogMessages().back(), "Parando servicio");
}

}  // namespace
}  // namespace tessary
