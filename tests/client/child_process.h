#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tessary::testing {

struct TProcessResult {
  int exitCode = -1;  // -1 when the process did not end normally
  std::string stderrText;
};

// Runs `argv` (the program's path first) to its end with the test's environment.
TProcessResult fnRunProcess(const std::vector<std::string>& argv);

// A program started in the background and stopped with SIGTERM when this object goes.
class TBackgroundProcess {
 public:
  explicit TBackgroundProcess(const std::vector<std::string>& argv);
  ~TBackgroundProcess();
  TBackgroundProcess(const TBackgroundProcess&) = delete;
  TBackgroundProcess& operator=(const TBackgroundProcess&) = delete;

 private:
  pid_t pid_;
};

// True once something accepts connections on 127.0.0.1:`port`, false after `timeout`.
bool fnWaitForPort(std::uint16_t port, std::chrono::milliseconds timeout);

}  // namespace tessary::testing
