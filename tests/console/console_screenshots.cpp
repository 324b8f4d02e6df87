// Renders the console's main window in the states the README shows, against the real TessarySvr in
// a private network, to PNG files: tessary_console_screenshots <output folder>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

#include "console/qt/main_window.h"
#include "tests/console/screenshot_console.h"
#include "tests/console/stub_server.h"
#include "tests/console/test_server.h"
#include "tests/temp_dir.h"
#include "tests/widget_screenshot.h"

using namespace tessary;
using namespace tessary::console_testing;

namespace {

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

// Runs `answer` on the next modal window once it is up (a later one than the active modal window
// of the moment), from inside its own event loop.
void WhenModal(std::function<void(QWidget*)> answer) {
  QWidget* before = QApplication::activeModalWidget();
  QTimer::singleShot(0, [answer = std::move(answer), before] {
    QTest::qWaitFor([before] {
      QWidget* now = QApplication::activeModalWidget();
      return now != nullptr && now != before;
    }, 5000);
    if (QWidget* modal = QApplication::activeModalWidget()) answer(modal);
  });
}

// Chooses `path` in a file dialog as its button would.
void Choose(QWidget* dialog, const QString& path) {
  if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
    files->selectFile(path);
    QMetaObject::invokeMethod(files, "accept");
  }
}

// Every picture, saved into `folder`; false when one could not be.
bool Shoot(const QString& folder) {
  TTestServer server;
  TempDir dir;
  QDir::setCurrent(QString::fromStdString(dir.dir()));  // where the file dialogs open
  TScreenshotConsole console(dir.dir());
  TfrmMain& window = console.Window();
  bool saved = Settle(window) && fnSaveScreenshot(&window, folder, "console-empty.png");

  fnServerAdd("0", "ana.garcia", "K", "\\\\fs01\\users\\ana.garcia");
  fnServerAdd("0", "ana.garcia", "P", "\\\\fs01\\projects");
  fnServerAdd("0", "ana.garcia", "k", "\\\\fs02\\archive", "corp\\svc-archive", "S3cret");
  fnServerAdd("0", "bob.smith", "K", "\\\\fs01\\users\\bob.smith");
  fnServerAdd("1", "sales", "S", "\\\\fs01\\sales");
  fnServerAdd("1", "engineering", "E", "\\\\fs02\\engineering");
  window.fnSynchronize();
  saved = saved && Settle(window);
  Open(window, "ana.garcia");
  saved = saved && Settle(window) && fnSaveScreenshot(&window, folder, "console-duplicate.png");

  QTimer::singleShot(0, [&] {
    const bool shown = QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
    QWidget* preferences = QApplication::activeModalWidget();
    QTest::qWait(50);
    saved = saved && shown && fnSaveScreenshot(preferences, folder, "console-preferences.png");
    QTest::keyClick(preferences, Qt::Key_Escape);
  });
  window.findChild<QAction*>("mnuOpciones")->trigger();

  // Export (its dialog says what the file holds), then the import's question about that file.
  const QString exported = QString::fromStdString(dir.dir()) + "tessary.db";
  WhenModal([&](QWidget* dialog) {
    QTest::qWait(50);
    saved = saved && fnSaveScreenshot(dialog, folder, "console-export-dialog.png");
    Choose(dialog, exported);
  });
  window.findChild<QAction*>("mnuExportDatabase")->trigger();
  WhenModal([&](QWidget* dialog) {
    WhenModal([&](QWidget* question) {
      QTest::qWait(50);
      saved = saved && fnSaveScreenshot(question, folder, "console-import-question.png");
      QTest::keyClick(question, Qt::Key_Escape);
    });
    Choose(dialog, exported);
  });
  window.findChild<QAction*>("mnuImportDatabase")->trigger();

  // The client application: its save dialog, then the window with the entry naming the file.
  WhenModal([&](QWidget* dialog) {
    QTest::qWait(50);
    saved = saved && fnSaveScreenshot(dialog, folder, "console-client-dialog.png");
    Choose(dialog, QString::fromStdString(dir.dir()) + "TessaryCli.exe");
  });
  window.findChild<QAction*>("mnuGetClientApp")->trigger();
  saved = saved && Settle(window) && fnSaveScreenshot(&window, folder, "console-client-saved.png");

  // A site of two servers whose first does not answer: the status line names the one in use.
  {
    TempDir two_dir;
    TScreenshotConsole two(two_dir.dir(), "fs01.corp.example, fs02.corp.example",
                           {{"fs01.corp.example", "192.0.2.1"}, {"fs02.corp.example", "127.0.0.1"}});
    saved = saved && Settle(two.Window());
    Open(two.Window(), "ana.garcia");
    saved = saved && Settle(two.Window()) && fnSaveScreenshot(&two.Window(), folder, "console-two-servers.png");
  }

  server.fnStop();
  window.fnSynchronize();
  saved = saved && Settle(window) && fnSaveScreenshot(&window, folder, "console-failed-sync.png");

  // A server that never answers: the loading panel with its Cancel button, then cancelled.
  StubServer hanging("");
  window.fnSynchronize();
  QTest::qWait(200);
  saved = saved && fnSaveScreenshot(&window, folder, "console-loading.png");
  window.fnCancelCommand();
  saved = saved && Settle(window);
  return saved;
}

}  // namespace

int main(int argc, char* argv[]) { return fnRunScreenshots(argc, argv, Shoot); }
