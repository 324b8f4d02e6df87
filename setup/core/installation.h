#pragma once
// What the setup's "Install" does: the checks that may refuse it, then the files it writes and the
// server's registration, each step reported.
//
// A step that fails ends the installation: the steps after it are not done and the files written
// before it stay. The server's registration ("/install /silent") is awaited, and its exit code and
// message decide whether it succeeded.

#include <optional>
#include <string>
#include <vector>

#include "setup/core/console_settings_file.h"
#include "setup/core/setup_platform.h"

namespace tessary {

// The embedded files the setup writes, all of type "DATABIN".
inline constexpr const char* kEmbeddedFileType = "DATABIN";
inline constexpr const char* kManagerResource = "QELMANAGER";
inline constexpr const char* kHelpResource = "QELHELP";
inline constexpr const char* kServerResource = "QELSERVER";

// The wizard's choices as the user left them.
struct SetupChoices {
  bool install_manager = false;
  bool install_server = false;
  std::string folder_text;  // the installation folder's text box
  std::string server_text;  // the server's name or address
};

// Why "Install" did nothing: a message box's text and caption (with the error icon).
struct SetupRefusal {
  std::string text;
  std::string caption;
};

// The limits of the choices page's text boxes (the server's starts as kDefaultServerText).
inline constexpr int kFolderMaxLength = 512;
inline constexpr int kServerMaxLength = 64;

// What the checks let through: the installation to run.
struct InstallationPlan {
  bool install_manager = false;
  bool install_server = false;
  std::string install_folder;      // trimmed, ending with the separator, created
  std::string server_name;         // the console's server setting: trimmed, a list as fnServerListText writes it
  std::string server_program_dir;  // ends with the separator
};

// The installation folder as the setup uses it: the text trimmed, then the separator added when it
// does not end with one.
std::string fnInstallFolder(const std::string& folder_text);

// The installation folder the wizard starts with: the program-files folder + "QEL_Tessary",
// "Manager" and the separator.
std::string fnDefaultInstallFolder(const SetupPlaces& places);

// The checks, in the order of the page: "Nothing to install" when neither part is chosen; a blank
// folder; when the console is chosen, a blank server name (it would be the console's only server),
// then a server setting that fnReadServerList refuses (fnBadServerListText says why).
// Then creates the installation folder (with its parents, also when only the server is chosen) and,
// when it is not there afterwards, says so with the system's reason and, without administrator
// rights, that they are needed. Either a refusal (nothing written) or the plan.
struct Preparation {
  std::optional<SetupRefusal> refusal;
  InstallationPlan plan;
};
Preparation fnPrepareInstallation(const SetupChoices& choices, const SetupPlaces& places);

enum class StepState { kDone, kFailed, kNotDone };

struct InstallStep {
  std::string what;  // e.g. "Console /opt/QEL_Tessary/Manager/TessaryManager"
  StepState state = StepState::kNotDone;
  std::string error;  // kFailed: why
};

struct InstallationReport {
  std::vector<InstallStep> steps;  // in the order they are done
  bool Succeeded() const;
};

// Where the folder chooser opens for the folder's text: the folder itself, or its nearest parent that
// exists (the default folder is made only by the installation); empty when none does.
std::string fnChooserStartFolder(const std::string& folder_text);

// One line of the error page: "Written: <what>", "Failed: <what> - <why>" or "Not done: <what>".
std::string fnStepLine(const InstallStep& step);

// Runs the plan: the console's settings file, program and help, then the server's program and its
// registration, as chosen. Never throws: failures are in the report. Runs on any thread.
InstallationReport fnInstall(const InstallationPlan& plan);

}  // namespace tessary
