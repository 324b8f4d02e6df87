// TessaryManager: reads its settings, opens the main window and synchronises with the server at once.
#include <QApplication>
#include <QDir>
#include <QMessageBox>

#include "console/core/console.h"
#include "console/core/console_settings.h"
#include "console/core/server_api.h"
#include "console/qt/main_window.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("TessaryManager");
  const std::string program_dir = QDir::toNativeSeparators(QApplication::applicationDirPath() + "/").toStdString();
  tessary::TConsoleSettings settings(tessary::fnConsoleSettingsLocation(program_dir));
  // Start-up goes on without settings: every request then fails and says so.
  if (settings.Error()) QMessageBox::critical(nullptr, "Error", "Dont open INI file");
  tessary::TServerApi api([&settings] { return settings.Servidor(); });
  tessary::TConsole console(api);
  tessary::TfrmMain window(console, settings);
  window.show();
  window.fnSynchronize();
  return QApplication::exec();
}
