#pragma once
// Starting and stopping the real servers and tools that the directory tests use.

#include <sys/types.h>

#include <string>
#include <vector>

namespace tessary::test {

std::string ReadFile(const std::string& path);
// Throws std::runtime_error when the file cannot be written.
void WriteFile(const std::string& path, const std::string& text);

// A TCP port on 127.0.0.1 that was free a moment ago.
int FreeLoopbackPort();

// A TCP listener on 127.0.0.1 whose connections the system completes, and that never reads or answers:
// a server that accepts and stays silent.
class SilentListener {
 public:
  SilentListener();  // throws std::runtime_error when no port can be had
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Starts `arguments` (the program first, found on PATH) with standard output and error going to
// `log_file`, appended to when `append`.
pid_t Spawn(const std::vector<std::string>& arguments, const std::string& log_file, bool append);

// Runs `arguments` to its end, output into `log_file`; returns the exit code.
int RunProgram(const std::vector<std::string>& arguments, const std::string& log_file);

// Waits until the server `pid` accepts TCP connections on every port of `ports` on 127.0.0.1. Throws
// std::runtime_error with `log_file`'s text when it ends or is not up within 10 s (it is then stopped,
// and `pid` is -1).
void AwaitListening(pid_t& pid, const std::vector<int>& ports, const std::string& log_file);

// Ends the server `pid` (SIGTERM) and waits for it; then `pid` is -1. Nothing when `pid` is -1.
void StopProcess(pid_t& pid);

}  // namespace tessary::test
