/*
 * Decides from the command line whether the program registers itself, unregisters itself or runs
 * as the service. Parsing only collects flags and unknown words; fnServiceMain then acts on them,
 * refusing unknown words before anything is changed. The platform functions report failure by
 * throwing, which fnRegister turns into a message box and exit code 1.
 */
#include "server/service/service_host.h"

#include <exception>
#include <string>

#include "system/message_box.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

// Registers or unregisters; the message texts are the service manager's own.
int fnRegister(bool install, bool silent) {
  const std::string display_name(kServiceDisplayName);
  try {
    if (install) {
      fnInstallService();
    } else {
      fnUninstallService();
    }
  } catch (const std::exception& error) {
    const std::string verb = install ? "install" : "uninstall";
    fnShowMessageBox("Service \"" + display_name + "\" failed to " + verb + " with error: \"" + error.what() + "\"",
                     display_name, MessageKind::kError);
    return 1;
  }
  // Silent drops only this success box; the failure path above returns before the flag is looked
  // at.
  if (!silent) {
    fnShowMessageBox(install ? "Service installed successfully" : "Service uninstalled successfully", display_name,
                     MessageKind::kInformation);
  }
  return 0;
}

}  // namespace

ServiceCommandLine fnParseServiceCommandLine(std::span<char* const> arguments) {
  ServiceCommandLine command_line;
  for (const std::string_view argument : arguments) {
    const bool has_switch_char = !argument.empty() && (argument.front() == '/' || argument.front() == '-');
    // Without a leading "/" or "-" the word stays empty and matches no switch, so a bare "install"
    // ends up among the unknown arguments.
    const std::string_view word = has_switch_char ? argument.substr(1) : std::string_view();
    if (has_switch_char && fnEqualsIgnoreAsciiCase(word, "install")) {
      command_line.install = true;
    } else if (has_switch_char && fnEqualsIgnoreAsciiCase(word, "uninstall")) {
      command_line.uninstall = true;
    } else if (has_switch_char && fnEqualsIgnoreAsciiCase(word, "silent")) {
      command_line.silent = true;
    } else {
      command_line.unknown.emplace_back(argument);
    }
  }
  return command_line;
}

int fnServiceMain(int argc, char* argv[], const ServiceSteps& steps) {
  // The program name is skipped only when there is one, as subspan(1) on an empty span is
  // undefined.
  const ServiceCommandLine command_line =
      fnParseServiceCommandLine(std::span<char* const>(argv, static_cast<std::size_t>(argc)).subspan(argc > 0 ? 1 : 0));
  if (!command_line.unknown.empty()) {
    fnShowMessageBox("Unknown argument \"" + command_line.unknown.front() +
                         "\"; known switches: /install, /uninstall, /silent",
                     kServiceDisplayName, MessageKind::kError);
    return 2;
  }
  // As with the Windows service frame, installing wins when both are given.
  if (command_line.install) return fnRegister(true, command_line.silent);
  if (command_line.uninstall) return fnRegister(false, command_line.silent);
  // Reached with "/silent" alone too, since that flag selects no action of its own.
  return fnRunService(steps);
}

}  // namespace tessary
