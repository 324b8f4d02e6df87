// Times the console's full synchronisation against the TessarySvr that answers on 127.0.0.1:2560:
// the core alone (request, reading, table and tree content, on this thread), or the window offscreen
// as the program runs it (from the request to the tree, the table and every view filled). Prints one
// line per run and then the process's peak resident memory.
//
// Usage: tessary_console_sync_bench core|window <runs>
#include <QApplication>
#include <QEventLoop>
#include <QTreeView>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "console/core/console.h"
#include "console/core/console_settings.h"
#include "console/core/server_api.h"
#include "console/qt/main_window.h"

namespace {

// VmHWM of this process in MiB.
long PeakMemoryMib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10) / 1024;
  }
  return -1;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s core|window <runs>\n", argv[0]);
    return 2;
  }
  const bool core_only = std::string(argv[1]) == "core";
  const int runs = std::atoi(argv[2]);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const std::string conf = "/dev/null/none";  // never written: the server name is given below
  tessary::TConsoleSettings settings(tessary::SettingsLocation{conf, conf});
  tessary::TServerApi api([] { return std::string("127.0.0.1"); });
  tessary::TConsole console(api);
  if (core_only) {
    for (int run = 1; run <= runs; ++run) {
      const auto started = std::chrono::steady_clock::now();
      console.fnLoadUsersAndGroups(true);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
      std::printf("core run %d: %.3f s, %zu rows\n", run, took.count(), console.Table().Rows().size());
    }
    std::printf("peak memory: %ld MiB\n", PeakMemoryMib());
    return 0;
  }
  tessary::TfrmMain window(console, settings);
  window.show();

  for (int run = 1; run <= runs; ++run) {
    QEventLoop finished;
    QObject::connect(&window, &tessary::TfrmMain::commandFinished, &finished, &QEventLoop::quit);
    const auto started = std::chrono::steady_clock::now();
    window.fnSynchronize();
    finished.exec();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    const auto* tree = window.findChild<QTreeView*>("tvUsersGroups");
    const QModelIndex root = tree->model()->index(0, 0);
    std::printf("window run %d: %.3f s, %zu rows, %d users, %d groups, %s\n", run, took.count(),
                console.Table().Rows().size(), tree->model()->rowCount(tree->model()->index(0, 0, root)),
                tree->model()->rowCount(tree->model()->index(1, 0, root)), console.Messages().back().text.c_str());
  }
  std::printf("peak memory: %ld MiB\n", PeakMemoryMib());
  return 0;
}
