#pragma once
// TessarySvr itself, run as a process by a test. Each test moves into a network namespace of its own
// first, where only a loopback device exists: the program can listen on its fixed port 2560 on every
// address without meeting another server or being reachable from outside.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/log_messages.h"
#include "tests/prerequisite.h"
#include "tests/private_network.h"
#include "tests/raw_http_client.h"
#include "tests/temp_dir.h"

namespace tessary {

// The program's fixed port.
inline constexpr std::uint16_t kPort = 2560;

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

  // Starts the program on `system_dir` (ending in a separator), with its settings file "server.conf"
  // there, and waits until it answers on 2560.
  void StartProgram(const std::string& system_dir) {
    using namespace std::chrono_literals;
    const std::string folder = "TESSARY_SYSTEM_DIR=" + system_dir;
    const std::string settings = "TESSARY_SERVER_CONF=" + system_dir + "server.conf";
    pid_ = ::fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      char* const argv[] = {const_cast<char*>(TESSARY_SERVER_PROGRAM), nullptr};
      char* const envp[] = {const_cast<char*>(folder.c_str()), const_cast<char*>(settings.c_str()), nullptr};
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
  void StartProgram() { StartProgram(dir_.dir()); }

  // Sends `signal` and returns the program's exit status once it has ended.
  int StopWith(int signal) {
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

  bool Running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

  std::vector<std::string> LogMessages() const { return fnLogMessages(dir_.path() / "netdrivebd.log"); }

  TempDir dir_;
  pid_t pid_ = -1;
};

}  // namespace tessary
