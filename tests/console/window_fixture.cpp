/*
 * Starts the server, settings, API, console core and window in the order they build on one
 * another, and takes them down from the window back. Opening also runs one synchronisation and
 * waits for it, so a test starts with no command running.
 */
#include "tests/console/window_fixture.h"

#include <QtTest>

#include <fstream>

namespace tessary::console_testing {

void TWindowFixture::fnOpenWindow(const std::string& settings, const std::string& directory_conf) {
  server_ = std::make_unique<TTestServer>(directory_conf);
  conf_ = dir_.dir() + "qeltessary.conf";
  std::ofstream(conf_, std::ios::binary) << settings;
  settings_ = std::make_unique<TConsoleSettings>(SettingsLocation{conf_, conf_});
  // The lambda reads the server name from settings_ at each call, so settings_ must outlive api_.
  api_ = std::make_unique<TServerApi>([this] { return settings_->Servidor(); });
  console_ = std::make_unique<TConsole>(*api_);
  window_ = std::make_unique<TfrmMain>(*console_, *settings_);
  window_->show();
  window_->activateWindow();
  // A failed QVERIFY returns from this function, leaving the window open but not synchronised.
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  window_->fnSynchronize();
  WaitForCommand();
}

void TWindowFixture::fnCloseWindow() {
  window_.reset();
  console_.reset();
  api_.reset();
  settings_.reset();
  server_.reset();
}

void TWindowFixture::WaitForCommand() { QTRY_VERIFY_WITH_TIMEOUT(!window_->Busy(), 20000); }

}  // namespace tessary::console_testing
