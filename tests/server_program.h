#pragma once
// TessarySvr itself, run as a process by a test. Each test moves into a network namespace of its own
// first, where only a loopback device exists: the program can listen on its fixed port 2560 on every
// address without meeting another server or being reachable from outside.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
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

  // Starts the program as a person would from a terminal (no service manager's environment) on
  // `system_dir` (ending in a separator), with its settings file "server.conf" and its directory
  // settings "directory.conf" there, the entries of environment_ besides, and its standard error
  // going to StderrFile().
  void LaunchProgram(const std::string& system_dir) {
    const std::string folder = "TESSARY_SYSTEM_DIR=" + system_dir;
    const std::string settings = "TESSARY_SERVER_CONF=" + system_dir + "server.conf";
    const std::string directory = "TESSARY_DIRECTORY_CONF=" + system_dir + "directory.conf";
    const std::string stderr_file = StderrFile();
    std::vector<char*> envp = {const_cast<char*>(folder.c_str()), const_cast<char*>(settings.c_str()),
                               const_cast<char*>(directory.c_str())};
    for (const std::string& entry : environment_) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    pid_ = ::fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      const int error_output = ::open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (error_output < 0 || ::dup2(error_output, STDERR_FILENO) < 0) ::_exit(126);
      char* const argv[] = {const_cast<char*>(TESSARY_SERVER_PROGRAM), nullptr};
      ::execve(TESSARY_SERVER_PROGRAM, argv, envp.data());
      ::_exit(127);
    }
  }

  // LaunchProgram, then waits until it answers on 2560.
  void StartProgram(const std::string& system_dir) {
    using namespace std::chrono_literals;
    LaunchProgram(system_dir);
    if (HasFatalFailure()) return;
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
    return WaitForEnd();
  }

  // The program's exit status once it has ended; a program still running after 20 s is killed, and
  // the test fails.
  int WaitForEnd() {
    using namespace std::chrono_literals;
    int status = 0;
    for (auto waited = 0ms; ::waitpid(pid_, &status, WNOHANG) == 0; waited += 20ms) {
      if (waited >= 20s) {
        ADD_FAILURE() << "the program did not end";
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
    pid_ = -1;
    return status;
  }

  bool Running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

  std::vector<std::string> LogMessages() const { return fnLogMessages(dir_.path() / "netdrivebd.log"); }

  std::string StderrFile() const { return dir_.dir() + "stderr.txt"; }
  // The lines the program wrote to standard error.
  std::vector<std::string> StderrLines() const {
    std::ifstream text(StderrFile());
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }

  TempDir dir_;
  pid_t pid_ = -1;
  std::vector<std::string> environment_;  // "NAME=value" entries the program gets besides its own
};

}  // namespace tessary
