// systemd in the place of the Service Control Manager: /install writes and enables a unit that starts
// the program at boot; the run waits for SIGTERM or SIGINT and tells systemd when it is ready.
//
// For tests, $TESSARY_SYSTEMD_UNIT_DIR moves the unit folder and $TESSARY_SYSTEMCTL names the
// systemctl program.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "server/service_host.h"
#include "server/signal_wait.h"
#include "system/file_contents.h"

extern char** environ;

namespace tessary {
namespace {

std::string fnEnvironmentOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return (value != nullptr && *value != '\0') ? value : fallback;
}

std::string fnUnitPath() {
  std::string dir = fnEnvironmentOr("TESSARY_SYSTEMD_UNIT_DIR", "/etc/systemd/system");
  if (dir.back() != '/') dir.push_back('/');
  return dir + std::string(kServiceName) + ".service";
}

std::string fnProgramPath() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw std::runtime_error("Cannot find the program's own path: " + error.message());
  return path.string();
}

// The path as one word of ExecStart: quoted, with systemd's escapes for "\", '"', "%" and "$".
std::string fnExecStartWord(std::string_view path) {
  if (path.find_first_of("\r\n") != path.npos) throw std::runtime_error("The program's path holds a line break");
  std::string word = "\"";
  for (const char c : path) {
    if (c == '\\' || c == '"') word.push_back('\\');
    if (c == '%' || c == '$') word.push_back(c);
    word.push_back(c);
  }
  word.push_back('"');
  return word;
}

std::string fnUnitText(std::string_view program_path) {
  return "[Unit]\n"
         "Description=" + std::string(kServiceDisplayName) + "\n"
         "Wants=network-online.target\n"
         "After=network-online.target\n"
         "\n"
         "[Service]\n"
         "Type=notify\n"
         "ExecStart=" + fnExecStartWord(program_path) + "\n"
         "Restart=on-failure\n"
         "RestartSec=5s\n"
         "\n"
         "[Install]\n"
         "WantedBy=multi-user.target\n";
}

// Runs systemctl with `arguments` (no shell between) and throws unless it ends with exit code 0.
void fnSystemctl(const std::vector<std::string>& arguments) {
  const std::string program = fnEnvironmentOr("TESSARY_SYSTEMCTL", "systemctl");
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  std::string command_text = "systemctl";
  for (const std::string& argument : arguments) command_text += " " + argument;

  pid_t child = 0;
  const int spawn_error = ::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (spawn_error != 0) {
    throw std::runtime_error("Cannot run " + program + ": " + std::strerror(spawn_error));
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("Lost " + command_text + ": " + std::strerror(errno));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    const std::string how = WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                              : "signal " + std::to_string(WTERMSIG(status));
    throw std::runtime_error(command_text + " failed with " + how);
  }
}

// A systemd that is not running (an image being built, a container) has nothing to reload; enabling
// works on the unit files alone.
void fnReloadSystemdIfRunning() {
  if (::sd_booted() > 0) fnSystemctl({"daemon-reload"});
}

// Every connection the server holds is a descriptor: its slots and the connections it holds beyond
// an address's share can outnumber the usual soft limit of 1,024, and the hard limit is ours to take.
void fnRaiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  (void)::setrlimit(RLIMIT_NOFILE, &limit);
}

// systemd gives every service it starts $INVOCATION_ID, and a Type=notify service $NOTIFY_SOCKET;
// without both, a person started the program.
bool fnStartedByHand() { return std::getenv("INVOCATION_ID") == nullptr && std::getenv("NOTIFY_SOCKET") == nullptr; }

}  // namespace

void fnInstallService() {
  const std::string unit_name = std::string(kServiceName) + ".service";
  fnReplaceFile(fnUnitPath(), fnUnitText(fnProgramPath()));
  fnReloadSystemdIfRunning();
  fnSystemctl({"enable", unit_name});
}

void fnUninstallService() {
  const std::string unit_name = std::string(kServiceName) + ".service";
  const std::string unit_path = fnUnitPath();
  std::error_code error;
  if (!std::filesystem::exists(unit_path, error)) {
    throw std::runtime_error("The service " + std::string(kServiceName) + " is not installed (no " + unit_path + ")");
  }
  fnSystemctl({"disable", unit_name});
  if (!std::filesystem::remove(unit_path, error) && error) {
    throw std::runtime_error("Unable to remove " + unit_path + ": " + error.message());
  }
  fnReloadSystemdIfRunning();
}

int fnRunService(const ServiceSteps& steps) {
  fnRaiseOpenFileLimit();
  // Held back before the start makes any thread, the stop signals reach only the wait below.
  fnHoldStopSignals();
  const bool by_hand = fnStartedByHand();
  try {
    steps.start();
  } catch (const std::exception& error) {
    std::cerr << "Service failed on start: " << error.what() << std::endl;
    return 1;
  }
  ::sd_notify(0, "READY=1");
  if (by_hand && steps.start_line) std::cerr << steps.start_line() << std::endl;

  fnWaitForStopSignal();
  ::sd_notify(0, "STOPPING=1");
  try {
    steps.stop();
  } catch (const std::exception& error) {
    std::cerr << "Service failed on stop: " << error.what() << std::endl;
    return 1;
  }
  if (by_hand) std::cerr << kServiceDisplayName << " stopped" << std::endl;
  return 0;
}

}  // namespace tessary
