#include "tests/console/screenshot_console.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <cstdio>

#include "tests/console/test_server.h"

namespace tessary::console_testing {

int fnRunScreenshots(int argc, char* argv[], const std::function<bool(const QString& folder)>& shoot) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  // Before Qt starts a thread.
  if (const std::string& refused = fnEnterTestNetwork(); !refused.empty()) {
    std::fprintf(stderr, "no private network here (%s)\n", refused.c_str());
    return 1;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  return shoot(QDir(QString::fromLocal8Bit(argv[1])).absolutePath()) ? 0 : 1;
}

namespace {

// The settings file in `folder`, written as the preferences would write it, before the window
// reads it.
std::string SettingsNamingTheServer(const std::string& folder) {
  const std::string conf = folder + "qeltessary.conf";
  TConsoleSettings(SettingsLocation{conf, conf}).fnApply("fs01.corp.example", 0);
  return conf;
}

}  // namespace

TScreenshotConsole::TScreenshotConsole(const std::string& folder)
    : conf_(SettingsNamingTheServer(folder)),
      settings_(SettingsLocation{conf_, conf_}),
      api_([] { return std::string("127.0.0.1"); }),
      console_(api_),
      window_(console_, settings_) {
  window_.show();
  window_.activateWindow();
  QTest::qWaitForWindowActive(&window_);
  window_.fnSynchronize();
}

}  // namespace tessary::console_testing
