/*
 * Turns the wizard's choices into an installation in two stages. fnPrepareInstallation checks the
 * choices, creates the folder and returns a refusal or a plan; fnInstall expands the plan into
 * ordered steps and runs them one after another. A step reports failure by throwing, and fnInstall
 * turns that exception into an entry of its report. The checks are not repeated there, so the plan
 * must come from a preparation without a refusal.
 */
#include "setup/core/installation.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "protocol/server_list.h"
#include "settings/configuracion.h"
#include "settings/resources.h"
#include "setup/core/console_settings_file.h"
#include "system/utf8_path.h"
#include "system/process.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

// Work that is planned but not yet run: building a Step changes nothing on the disk until
// fnInstall calls `run`.
struct Step {
  std::string what;
  std::function<void()> run;  // throws what went wrong
};

void WriteEmbeddedFile(const char* resource, const std::string& path, bool program) {
  fnSaveResourceToFile(resource, kEmbeddedFileType, path);
  // Comes after the save because the mode is set on an existing file. If it throws, the step
  // counts as failed although the file has been written.
  if (program) fnMakeProgramRunnable(path);
}

// Starts the server's program with its registration switches, as a process of its own with an
// argument list, and waits for it: the registration succeeded only when it ends with exit code 0.
void RegisterServer(const std::string& program) {
  const ProcessResult result = fnRunProgram(program, {"/install", "/silent"});
  if (result.exit_code == 0) return;
  // Windows' server shows its reason in a box of its own and writes nothing.
  const std::string message = fnTrim(result.output);
  const std::string code = "exit code " + std::to_string(result.exit_code);
  // Output "port in use" with code 3 gives "port in use (exit code 3)"; blank output gives "the
  // server program ended with exit code 3".
  throw std::runtime_error(message.empty() ? "the server program ended with " + code : message + " (" + code + ")");
}

std::vector<Step> PlanSteps(const InstallationPlan& plan) {
  std::vector<Step> steps;
  if (plan.install_manager) {
    const std::string settings_path = plan.install_folder + kConfigFileName;
    // The lambdas capture copies, since they run after this function has returned and its local
    // strings are gone.
    steps.push_back({"Settings file " + settings_path, [settings_path, server = plan.server_name] {
                       fnWriteConsoleServer(settings_path, server);
                     }});
    const std::string manager_path = plan.install_folder + fnProgramFileName("TessaryManager");
    steps.push_back({"Console " + manager_path, [manager_path] { WriteEmbeddedFile(kManagerResource, manager_path, true); }});
    const std::string help_path = plan.install_folder + "help.chm";
    steps.push_back({"Help file " + help_path, [help_path] { WriteEmbeddedFile(kHelpResource, help_path, false); }});
  }
  if (plan.install_server) {
    const std::string server_path = plan.server_program_dir + fnProgramFileName("TessarySvr");
    steps.push_back({"Server program " + server_path, [server_path] { WriteEmbeddedFile(kServerResource, server_path, true); }});
    // Must stay behind the step that writes server_path, because it runs that file. A failed write
    // stops the later steps, so registration is then not tried.
    steps.push_back({"Service registration (" + server_path + " /install /silent)", [server_path] { RegisterServer(server_path); }});
  }
  return steps;
}

}  // namespace

std::string fnInstallFolder(const std::string& folder_text) {
  std::string folder = fnTrim(folder_text);
  // empty() is tested first because back() on an empty string is undefined. " /opt/x " becomes
  // "/opt/x/", and "/opt/x/" stays as it is.
  if (folder.empty() || folder.back() != fnFolderSeparator()) folder.push_back(fnFolderSeparator());
  return folder;
}

std::string fnDefaultInstallFolder(const SetupPlaces& places) {
  const char separator = fnFolderSeparator();
  return places.program_files_dir + "QEL_Tessary" + separator + "Manager" + separator;
}

Preparation fnPrepareInstallation(const SetupChoices& choices, const SetupPlaces& places) {
  Preparation preparation;
  // Returns a copy of the shared result, so a check can refuse in one statement. Callers must test
  // `refusal` before using the plan: after a failed folder creation the plan is already filled in.
  const auto refuse = [&preparation](std::string text, const char* caption) {
    preparation.refusal = SetupRefusal{std::move(text), caption};
    return preparation;
  };
  if (!choices.install_manager && !choices.install_server) return refuse("Nothing to install", "Setup");
  // A blank folder text would name the root folder (or the current one): never installed into.
  if (fnTrimView(choices.folder_text).empty()) return refuse("Choose an installation folder.", "Error");
  if (choices.install_manager && fnTrimView(choices.server_text).empty()) {
    return refuse("Type the Server Agent's IP address or hostname.", "Error");
  }
  // The console's setting names one server or several of one store, as its preferences take it.
  const ServerList servers = fnReadServerList(choices.server_text);
  // The list is read in either case, but its error counts only with the console chosen, as only
  // the console's settings step uses the name.
  if (choices.install_manager && !servers.error.empty()) return refuse(fnBadServerListText(choices.server_text), "Error");
  InstallationPlan& plan = preparation.plan;
  plan.install_manager = choices.install_manager;
  plan.install_server = choices.install_server;
  plan.install_folder = fnInstallFolder(choices.folder_text);
  plan.server_name = choices.install_manager ? fnServerListText(servers.servers) : fnTrim(choices.server_text);
  plan.server_program_dir = places.server_program_dir;

  const std::filesystem::path folder = fnPathFromUtf8(plan.install_folder);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // The folder's presence decides, not the error code, so a folder that already existed passes.
  // The test has its own error code to keep the creation's reason in `error` for the message.
  if (std::error_code ignored; !std::filesystem::is_directory(folder, ignored)) {
    std::string text = "The folder " + plan.install_folder + " could not be created: " + error.message();
    if (const std::string hint = fnAdministratorRightsHint(); !hint.empty()) text += " (" + hint + ")";
    return refuse(std::move(text), "Error");
  }
  return preparation;
}

// Climbs until a folder exists: "/opt/QEL_Tessary/Manager/" is tried first, then the same without
// the last separator, then "/opt/QEL_Tessary", then "/opt". Relative text with no existing part
// runs down to an empty path and gives an empty result.
std::string fnChooserStartFolder(const std::string& folder_text) {
  std::filesystem::path folder = fnPathFromUtf8(fnTrim(folder_text));
  std::error_code ignored;
  while (!folder.empty() && !std::filesystem::is_directory(folder, ignored)) {
    std::filesystem::path parent = folder.parent_path();
    // A root is its own parent, so without this test the loop would not end when the root itself
    // is missing, such as an absent drive.
    if (parent == folder) return {};
    folder = std::move(parent);
  }
  const std::u8string text = folder.u8string();
  // u8string() holds char8_t, which std::string does not accept directly; the bytes are copied
  // unchanged and stay UTF-8.
  return std::string(text.begin(), text.end());
}

std::string fnStepLine(const InstallStep& step) {
  switch (step.state) {
    case StepState::kDone:
      return "Written: " + step.what;
    case StepState::kFailed:
      return "Failed: " + step.what + " - " + step.error;
    case StepState::kNotDone:
      break;
  }
  return "Not done: " + step.what;
}

// An empty report counts as success; fnInstall returns one only for a plan with neither part
// chosen, which the checks refuse.
bool InstallationReport::Succeeded() const {
  for (const InstallStep& step : steps) {
    if (step.state != StepState::kDone) return false;
  }
  return true;
}

InstallationReport fnInstall(const InstallationPlan& plan) {
  InstallationReport report;
  bool failed = false;
  for (const Step& step : PlanSteps(plan)) {
    // Entered before it runs, so steps behind a failure still appear as not done. The reference
    // holds for this pass only: the next emplace_back may move the elements.
    InstallStep& outcome = report.steps.emplace_back(InstallStep{step.what, StepState::kNotDone, ""});
    if (failed) continue;
    try {
      step.run();
      outcome.state = StepState::kDone;
    } catch (const std::exception& error) {
      outcome.state = StepState::kFailed;
      outcome.error = error.what();
      if (const std::string hint = fnAdministratorRightsHint(); !hint.empty()) outcome.error += " (" + hint + ")";
      failed = true;
    }
  }
  return report;
}

}  // namespace tessary
