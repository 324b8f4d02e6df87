#pragma once
// The server program's entry: registration with the platform's service manager through the switches
// "INSTALL", "UNINSTALL" and "SILENT" (with "/" or "-", any letter case), or the service run itself.
// Windows: the Service Control Manager. Linux: a systemd unit.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

inline constexpr std::string_view kServiceName = "SrvTessarySrv";
inline constexpr std::string_view kServiceDisplayName = "Tessary Srv";

struct ServiceCommandLine {
  bool install = false;
  bool uninstall = false;
  bool silent = false;
  std::vector<std::string> unknown;  // arguments that are none of the switches
};

ServiceCommandLine fnParseServiceCommandLine(std::span<char* const> arguments);

// The service's own steps. `start` throws when the service cannot run; `stop` is called only after a
// successful start. `start_line` (may be empty) says, after a successful start, what the service
// serves and where its files are; it is shown only to a person who started the program by hand.
struct ServiceSteps {
  std::function<void()> start;
  std::function<void()> stop;
  std::function<std::string()> start_line;
};

// Carries out the command line (program name first in `argv`) and returns the exit code: 0 on
// success, 1 when registration or the start fails, 2 for unknown arguments (nothing is done then).
// Registration ends with a message box ("Service installed successfully" unless silent; the failure
// box always). Without switches the service runs until the service manager (Linux: SIGTERM or
// SIGINT) stops it; a failed start is reported as "Service failed on start: <message>". Run by hand
// on Linux (not by systemd), it also writes the start line and "<display name> stopped" to standard
// error.
int fnServiceMain(int argc, char* argv[], const ServiceSteps& steps);

// Platform half, one file per service manager. Each throws std::exception with the system's error
// text on failure.
void fnInstallService();
void fnUninstallService();
// Runs `steps` under the service manager; returns the exit code.
int fnRunService(const ServiceSteps& steps);
// Reports what the service's own log cannot take (that the log cannot be written) where the service
// manager keeps it: standard error, the journal's, on Linux; the Application event log on Windows.
void fnReportToServiceManager(const std::string& line);

}  // namespace tessary
