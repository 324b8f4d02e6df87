// Renders the console's main window in the states the README shows, against the real TessarySvr in
// a private network, to PNG files: tessary_console_screenshots <output folder>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "console/core/console.h"
#include "console/core/console_settings.h"
#include "console/core/server_api.h"
#include "console/qt/main_window.h"
#include "tests/console/test_server.h"
#include "tests/temp_dir.h"

using namespace tessary;
using namespace tessary::console_testing;

namespace {

bool Save(QWidget* widget, const QString& folder, const char* name) {
  const QString path = folder + "/" + name;
  if (!widget->grab().save(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

bool Settle(TfrmMain& window) {
  const bool done = QTest::qWaitFor([&window] { return !window.Busy(); }, 20000);
  QTest::qWait(50);  // let the last repaint through
  return done;
}

void Open(TfrmMain& window, const QString& text) {
  auto* tree = window.findChild<QTreeView*>("tvUsersGroups");
  const QModelIndexList found = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, text, 1,
                                                      Qt::MatchExactly | Qt::MatchRecursive);
  tree->setCurrentIndex(found.front());
  tree->setFocus();
  QTest::keyClick(tree, Qt::Key_Return);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  if (const std::string& refused = fnEnterTestNetwork(); !refused.empty()) {
    std::fprintf(stderr, "no private network here (%s)\n", refused.c_str());
    return 1;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);

  TTestServer server;
  TempDir dir;
  const std::string conf = dir.dir() + "qeltessary.conf";
  TConsoleSettings settings(SettingsLocation{conf, conf});
  settings.fnApply("fs01.corp.example", 0);
  // The window names the server by its name; the requests go to this machine's one.
  TServerApi api([] { return std::string("127.0.0.1"); });
  TConsole console(api);
  TfrmMain window(console, settings);
  window.show();
  window.activateWindow();
  window.fnSynchronize();
  bool saved = Settle(window) && Save(&window, folder, "console-empty.png");

  fnServerAdd("0", "ana.garcia", "K", "\\\\fs01\\users\\ana.garcia");
  fnServerAdd("0", "ana.garcia", "P", "\\\\fs01\\projects");
  fnServerAdd("0", "ana.garcia", "k", "\\\\fs02\\archive", "corp\\svc-archive", "S3cret");
  fnServerAdd("0", "bob.smith", "K", "\\\\fs01\\users\\bob.smith");
  fnServerAdd("1", "sales", "S", "\\\\fs01\\sales");
  fnServerAdd("1", "engineering", "E", "\\\\fs02\\engineering");
  window.fnSynchronize();
  saved = saved && Settle(window);
  Open(window, "ana.garcia");
  saved = saved && Settle(window) && Save(&window, folder, "console-duplicate.png");

  QTimer::singleShot(0, [&] {
    const bool shown = QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
    QWidget* preferences = QApplication::activeModalWidget();
    QTest::qWait(50);
    saved = saved && shown && Save(preferences, folder, "console-preferences.png");
    QTest::keyClick(preferences, Qt::Key_Escape);
  });
  window.findChild<QAction*>("mnuOpciones")->trigger();

  server.fnStop();
  window.fnSynchronize();
  saved = saved && Settle(window) && Save(&window, folder, "console-failed-sync.png");
  return saved ? 0 : 1;
}
