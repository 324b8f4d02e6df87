#pragma once
// What the console's screenshot programs share: their start (command line, private network,
// offscreen Qt) and the main window they picture, whose settings name servers of a made-up site
// (kScreenshotServer unless told otherwise) while its requests go to the real TessarySvr on this
// machine.

#include <QString>

#include <functional>
#include <map>
#include <string>

#include "console/core/console.h"
#include "console/core/console_settings.h"
#include "console/core/server_api.h"
#include "console/qt/main_window.h"

namespace tessary::console_testing {

// The body of `main` for "<program> <output folder>": checks the command line, enters the private
// network, starts Qt (offscreen unless QT_QPA_PLATFORM says otherwise) and runs `shoot` with the
// folder's absolute path. The exit status: 0 when `shoot` saved every picture, 1 when not, 2 for a
// wrong command line.
int fnRunScreenshots(int argc, char* argv[], const std::function<bool(const QString& folder)>& shoot);

inline constexpr const char* kScreenshotServer = "fs01.corp.example";

// The main window with a settings file in `folder` that names `server_setting`, shown, active and
// synchronising once (not waited for). `addresses`: where the requests to each name go.
class TScreenshotConsole {
 public:
  explicit TScreenshotConsole(const std::string& folder, const std::string& server_setting = kScreenshotServer,
                              std::map<std::string, std::string> addresses = {{kScreenshotServer, "127.0.0.1"}});

  TfrmMain& Window() { return window_; }

 private:
  std::string conf_;
  TConsoleSettings settings_;
  TServerApi api_;
  TConsole console_;
  TfrmMain window_;
};

}  // namespace tessary::console_testing
