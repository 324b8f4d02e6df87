// TessaryManager: reads its settings, opens the main window and synchronises with the server at once.
// With --export, --import or --clear it runs that command without a window (command_line.h).
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>

#include <iostream>
#include <string>
#include <vector>

#include "console/core/command_line.h"
#include "console/core/console.h"
#include "console/core/console_settings.h"
#include "console/core/data_folder.h"
#include "console/core/server_api.h"
#include "console/qt/main_window.h"

namespace {

// The program's folder with a trailing separator; the application object must exist.
std::string ProgramDir() { return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + "/").toStdString(); }

}  // namespace

int main(int argc, char* argv[]) {
  const tessary::CommandLine command = tessary::fnParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!command.error.empty()) {
    std::cerr << "TessaryManager: " << command.error << "\n\n" << tessary::fnUsageText();
    return tessary::kExitUsage;
  }
  if (command.mode == tessary::CommandLine::Mode::kHelp) {
    std::cout << tessary::fnUsageText();
    return tessary::kExitDone;
  }
  if (command.mode != tessary::CommandLine::Mode::kWindow) {
    // No window, so no display needed.
    QCoreApplication application(argc, argv);
    tessary::TConsoleSettings settings(tessary::fnConsoleSettingsLocation(ProgramDir()));
    if (settings.Error() && !command.server) {
      std::cerr << "TessaryManager: the settings file cannot be read\n";
      return tessary::kExitFailed;
    }
    return tessary::fnRunCommandLine(
        command, settings.Servidor(), tessary::fnConsoleDataFolder,
        [](std::string_view text) { std::cout << text << std::flush; }, [](std::string_view text) { std::cerr << text; });
  }

  QApplication application(argc, argv);
  QApplication::setApplicationName("TessaryManager");
  tessary::TConsoleSettings settings(tessary::fnConsoleSettingsLocation(ProgramDir()));
  // Start-up goes on without settings: every request then fails and says so.
  if (settings.Error()) QMessageBox::critical(nullptr, "Error", "Dont open INI file");
  tessary::TServerApi api([&settings] { return settings.Servidor(); });
  tessary::TConsole console(api);
  tessary::TfrmMain window(console, settings);
  window.show();
  window.fnSynchronize();
  return QApplication::exec();
}
