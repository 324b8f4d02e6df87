/*
 * Runs programs as child processes and watches servers start and end over loopback TCP. Spawn
 * forks and executes a program with its output in a log file; RunProgram waits for such a child,
 * AwaitListening polls ports until they accept, and StopProcess ends it. The caller's pid is
 * passed by reference and becomes -1 once the child has been waited for, so a later StopProcess
 * does nothing. When a server fails to start, the log's text goes into the exception, so
 * AwaitListening needs the same file that Spawn was given.
 */
#include "tests/directory/test_processes.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tessary::test {
namespace {

bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return connected;
}

}  // namespace

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // A failed open leaves the stream failed as well, so this one check reports it too.
  if (!out) throw std::runtime_error("cannot write " + path);
}

int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  // The port stays 0, so bind lets the system choose a free one and getsockname reads back which
  // it was.
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("no free loopback port");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

SilentListener::SilentListener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd_, 64) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // The destructor does not run when the constructor throws, so the descriptor is closed here.
    if (fd_ >= 0) ::close(fd_);
    throw std::runtime_error("no loopback port to listen on");
  }
  port_ = ntohs(address.sin_port);
}

SilentListener::~SilentListener() { ::close(fd_); }

pid_t Spawn(const std::vector<std::string>& arguments, const std::string& log_file, bool append) {
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int log = ::open(log_file.c_str(), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0644);
    if (log >= 0) {
      ::dup2(log, STDOUT_FILENO);
      ::dup2(log, STDERR_FILENO);
    }
    // execvp wants a null-terminated array of pointers; they point into the child's own copy of
    // the strings, which lives until the program is replaced.
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    // Into the log, which callers show when the program fails: a missing tool then names itself.
    const char* const parts[] = {"cannot run ", argv[0], ": ", std::strerror(errno), "\n"};
    for (const char* part : parts) {
      if (::write(STDERR_FILENO, part, std::strlen(part)) < 0) break;
    }
    ::_exit(127);
  }
  return child;
}

int RunProgram(const std::vector<std::string>& arguments, const std::string& log_file) {
  int status = 0;
  ::waitpid(Spawn(arguments, log_file, false), &status, 0);
  // A program that could not be run gives 127, from the child's _exit; one ended by a signal has
  // no exit code and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void AwaitListening(pid_t& pid, const std::vector<int>& ports, const std::string& log_file) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::all_of(ports.begin(), ports.end(), Accepts)) return;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      // This waitpid has already collected the child, so its number may be given to another
      // process and must not be signalled later.
      pid = -1;
      throw std::runtime_error("the server ended at start: " + ReadFile(log_file));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Stopped before the log is read, so the text includes what the server writes while ending.
  StopProcess(pid);
  throw std::runtime_error("the server did not come up: " + ReadFile(log_file));
}

void StopProcess(pid_t& pid) {
  // kill treats 0 and negative numbers as groups of processes, so these must not get through.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

}  // namespace tessary::test
