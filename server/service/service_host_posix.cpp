// systemd in the place of the Service Control Manager: /install makes the system user tessary and
// writes and enables the same hardened unit the package installs, for the program's own path, so the
// service starts at boot; the run waits for SIGTERM or SIGINT and tells systemd when it is ready.
//
// For tests, $TESSARY_SYSTEMD_UNIT_DIR moves the unit folder, and $TESSARY_SYSTEMCTL and
// $TESSARY_ADDUSER name the systemctl and adduser programs.

#include <pwd.h>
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

#include "server/service/service_host.h"
#include "server/service/signal_wait.h"
#include "settings/resources.h"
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

// The account the service runs as, made as the package's maintainer scripts make it.
constexpr const char* kServiceUser = "tessary";
constexpr const char* kServiceHome = "/var/lib/tessary";

// Replaces the value of the unit line that starts with `key` ("ExecStart=").
void fnSetUnitValue(std::string& unit, std::string_view key, std::string_view value) {
  const std::string line_start = "\n" + std::string(key);
  const std::size_t start = unit.find(line_start);
  if (start == std::string::npos) throw std::runtime_error("The service unit has no " + std::string(key) + " line");
  const std::size_t value_start = start + line_start.size();
  unit.replace(value_start, unit.find('\n', value_start) - value_start, value);
}

// The package's unit, which the program carries, started from `program_path`.
std::string fnUnitText(std::string_view program_path) {
  const auto packaged = fnFindResource("SYSTEMDUNIT", kRawDataType);
  if (!packaged) throw std::runtime_error("The program carries no service unit");
  std::string unit(packaged->begin(), packaged->end());
  fnSetUnitValue(unit, "ExecStart=", fnExecStartWord(program_path));
  // A program kept below a home folder must stay readable to the service.
  for (const std::string_view home : {"/home/", "/root/", "/run/user/"}) {
    if (program_path.starts_with(home)) fnSetUnitValue(unit, "ProtectHome=", "read-only");
  }
  return unit;
}

// Runs `program` (the one $`program_variable` names, else `program` from $PATH) with `arguments`, no
// shell between, and throws unless it ends with exit code 0.
void fnRunTool(const char* program_variable, const std::string& program, const std::vector<std::string>& arguments) {
  const std::string path = fnEnvironmentOr(program_variable, program.c_str());
  std::vector<std::string> words{path};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  std::string command_text = program;
  for (const std::string& argument : arguments) command_text += " " + argument;

  pid_t child = 0;
  const int spawn_error = ::posix_spawnp(&child, path.c_str(), nullptr, nullptr, argv.data(), environ);
  if (spawn_error != 0) {
    throw std::runtime_error("Cannot run " + path + ": " + std::strerror(spawn_error));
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

void fnSystemctl(const std::vector<std::string>& arguments) { fnRunTool("TESSARY_SYSTEMCTL", "systemctl", arguments); }

// The unit runs the service as kServiceUser; an existing account is kept as it is.
void fnEnsureServiceUser() {
  if (::getpwnam(kServiceUser) != nullptr) return;
  fnRunTool("TESSARY_ADDUSER", "adduser",
            {"--system", "--group", "--quiet", "--home", kServiceHome, "--no-create-home", "--gecos", "Tessary server",
             kServiceUser});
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
  fnEnsureServiceUser();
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

void fnReportToServiceManager(const std::string& line) { std::cerr << line << std::endl; }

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
