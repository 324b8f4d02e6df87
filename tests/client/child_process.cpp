/*
 * Starts programs with fork and execv, either to run to their end with their standard error
 * collected, or to stay in the background until their owner is destroyed. Both ways share the same
 * spawn and wait helpers, so a background program is also reaped. A test that starts a server this
 * way can poll its port before sending the first request.
 */
#include "child_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <thread>

namespace tessary::testing {
namespace {

// Starts `argv` with standard error going to `stderrFd` (or inherited when negative).
pid_t Spawn(const std::vector<std::string>& argv, int stderrFd) {
  std::vector<char*> arguments;
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  // execv finds the end of the arguments by this null pointer.
  arguments.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (stderrFd >= 0) dup2(stderrFd, 2);
    execv(arguments[0], arguments.data());
    // Reached only when execv failed. _exit skips the exit handlers and stdio buffers copied from
    // the parent, and the caller sees exit code 127.
    _exit(127);
  }
  return pid;
}

int WaitForExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TProcessResult fnRunProcess(const std::vector<std::string>& argv) {
  std::FILE* captured = std::tmpfile();
  if (captured == nullptr) throw std::runtime_error("tmpfile failed");
  TProcessResult result;
  // Waiting before reading cannot block on a full buffer, since the output goes to a file and not
  // a pipe.
  result.exitCode = WaitForExit(Spawn(argv, fileno(captured)));
  // The child wrote through a descriptor sharing this file's offset, which now stands at the end
  // of its output.
  std::rewind(captured);
  char buffer[4096];
  std::size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, captured)) > 0) result.stderrText.append(buffer, read);
  std::fclose(captured);
  return result;
}

TBackgroundProcess::TBackgroundProcess(const std::vector<std::string>& argv) : pid_(Spawn(argv, -1)) {}

TBackgroundProcess::~TBackgroundProcess() {
  kill(pid_, SIGTERM);
  WaitForExit(pid_);
}

bool fnWaitForPort(std::uint16_t port, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The check comes after the attempt, so even a zero timeout tries once.
  do {
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool accepted = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    if (accepted) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

}  // namespace tessary::testing
