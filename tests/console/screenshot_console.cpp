/*
 * Gives the screenshot programs their start and a live main window to picture. fnRunScreenshots
 * goes from the command line to the private network to Qt and then hands over to `shoot`; a wrong
 * command line or a refused network ends the run before Qt exists. TScreenshotConsole writes a
 * settings file, opens it, and stacks the request layer, the console and the window on it.
 */
#include "tests/console/screenshot_console.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <utility>

#include "tests/console/named_servers_transport.h"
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
  // Qt picks its platform plugin while QApplication is constructed, so the variable has to be set
  // first.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  return shoot(QDir(QString::fromLocal8Bit(argv[1])).absolutePath()) ? 0 : 1;
}

namespace {

// The settings file in `folder`, written as the preferences would write it, before the window
// reads it.
std::string SettingsNaming(const std::string& folder, const std::string& server_setting) {
  const std::string conf = folder + "qeltessary.conf";
  TConsoleSettings(SettingsLocation{conf, conf}).fnApply(server_setting, 0);
  return conf;
}

}  // namespace

// Members are built in declaration order and use earlier ones, so conf_ must stay above settings_,
// and settings_ above api_.
TScreenshotConsole::TScreenshotConsole(const std::string& folder, const std::string& server_setting,
                                       std::map<std::string, std::string> addresses)
    : conf_(SettingsNaming(folder, server_setting)),
      settings_(SettingsLocation{conf_, conf_}),
      api_([this] { return settings_.Servidor(); }, std::make_unique<TNamedServersTransport>(std::move(addresses))),
      console_(api_),
      window_(console_, settings_) {
  window_.show();
  window_.activateWindow();
  QTest::qWaitForWindowActive(&window_);
  window_.fnSynchronize();
}

}  // namespace tessary::console_testing
