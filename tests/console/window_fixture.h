#pragma once
// The console's main window as the window tests open it: the real TessarySvr in the test's private
// network, a settings file of the test's own naming it, the server API over those settings, the
// console core and the window, shown, active and synchronised once. A Qt Test class takes it as a
// base after QObject and calls fnOpenWindow from init() and fnCloseWindow from cleanup().

#include <QAction>
#include <QToolButton>

#include <memory>
#include <string>

#include "console/core/console.h"
#include "console/core/console_settings.h"
#include "console/core/server_api.h"
#include "console/qt/main_window.h"
#include "tests/console/test_server.h"
#include "tests/temp_dir.h"

namespace tessary::console_testing {

class TWindowFixture {
 protected:
  // `settings` is the settings file's content; `directory_conf` the directory settings file the
  // server reads (empty: none). A failure is recorded as the running test's own.
  void fnOpenWindow(const std::string& settings, const std::string& directory_conf = {});
  // Everything closed in the reverse order.
  void fnCloseWindow();
  // Waits until the command the window is running has ended.
  void WaitForCommand();
  QAction* Action(const char* name) const { return window_->findChild<QAction*>(name); }
  // A toolbar button: it shows the action of its menu command.
  QToolButton* ToolButton(const char* name) const { return window_->findChild<QToolButton*>(name); }

  TempDir dir_;
  std::string conf_;  // the settings file
  std::unique_ptr<TTestServer> server_;
  std::unique_ptr<TConsoleSettings> settings_;
  std::unique_ptr<TServerApi> api_;
  std::unique_ptr<TConsole> console_;
  std::unique_ptr<TfrmMain> window_;
};

}  // namespace tessary::console_testing
