// TessarySvr itself, run as a process: its start, serving and stop.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/server_program.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;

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
