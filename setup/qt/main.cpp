// SetupTessary: the wizard that installs the console, its help and settings, and the server.
#include <QApplication>

#include "setup/core/setup_platform.h"
#include "setup/qt/metro_blue.h"
#include "setup/qt/setup_window.h"

int main(int argc, char* argv[]) {
  const tessary::SetupPlaces places = tessary::fnSetupPlaces();  // remembered before anything else
  QApplication application(argc, argv);
  QApplication::setApplicationName("SetupTessary");
  tessary::fnApplyStyle(application, tessary::kMetroBlueStyle);
  tessary::TfrmMainSetup window(places);
  window.show();
  return QApplication::exec();
}
