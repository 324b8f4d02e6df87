// Renders the assignment dialog, the user picker, the effective drives of a user, the logon results
// and a user opened from them, against the real TessarySvr with a directory file in a private
// network, to PNG files:
// tessary_console_dialog_screenshots <output folder>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <functional>
#include <string>

#include "console/qt/add_user_form.h"
#include "console/qt/main_window.h"
#include "tests/console/next_modal.h"
#include "tests/console/screenshot_console.h"
#include "tests/console/test_server.h"
#include "tests/temp_dir.h"
#include "tests/widget_screenshot.h"

using namespace tessary;
using namespace tessary::console_testing;

namespace {

bool saved = true;

// Keeps going after a failed picture, so one run reports every file it could not write.
void Save(QWidget* widget, const QString& folder, const char* name) {
  saved = widget != nullptr && fnSaveScreenshot(widget, folder, name) && saved;
}

void Settle(TfrmMain& window) {
  saved = QTest::qWaitFor([&window] { return !window.Busy(); }, 20000) && saved;
  QTest::qWait(50);
}

// Runs `work` on the next modal window, then closes it with the cancel result.
void OnModal(std::function<void(QWidget*)> work) {
  fnOnNextModal([work = std::move(work)](QWidget* modal) {
    work(modal);
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
  });
}

void WriteText(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  std::fputs(text.c_str(), file);
  std::fclose(file);
}

// Every picture, saved into `folder`; false when one could not be.
bool Shoot(const QString& folder) {
  TempDir dir;
  WriteText(dir.dir() + "directory.txt",
            "group Domain Users\ngroup Sales\ngroup Engineering\n"
            "user ana.garcia: Sales, Engineering\nuser andrea.rossi: Sales\nuser anton.weber\nuser bob.smith\n"
            "user carla.mendez\nuser daniel.novak\nuser hannah.berg\nuser ivan.petrov\nuser joana.silva\n");
  WriteText(dir.dir() + "directory.conf", "[directory]\nbackend=file\ndomain=CORP\nfile=directory.txt\n");
  qputenv("TESSARY_DIRECTORY_CONF", QByteArray::fromStdString(dir.dir() + "directory.conf"));
  TTestServer server(dir.dir() + "directory.conf");
  fnServerAdd("0", "ana.garcia", "K", "\\\\fs01\\users\\ana.garcia");
  fnServerAdd("0", "ana.garcia", "P", "\\\\fs01\\projects");
  fnServerAdd("0", "ana.garcia", "D", "\\\\fs01\\old-d");
  fnServerAdd("1", "sales", "S", "\\\\fs01\\sales");
  fnServerAdd("1", "sales", "P", "\\\\fs01\\sales-projects");
  fnServerAdd("1", "engineering", "X", "\\\\fs02\\engineering");
  // Logons as the clients report them, a second apart so that their times differ.
  const char* reports[] = {
      "username=carla.mendez&machine=PC-0117&letra=S&ruta=%5C%5Cfs01%5Csales&result=connected&code=0"
      "&letra=P&ruta=%5C%5Cfs01%5Csales-projects&result=out-of-time&code=0",
      "username=bob.smith&machine=LAPTOP-BS&letra=H&ruta=%5C%5Cfs03%5Chome%5Cbob.smith&result=refused&code=5",
      "username=ana.garcia&machine=PC-0342&letra=K&ruta=%5C%5Cfs01%5Cusers%5Cana.garcia&result=connected&code=0"
      "&letra=P&ruta=%5C%5Cfs01%5Cprojects&result=connected&code=0&letra=S&ruta=%5C%5Cfs01%5Csales&result=connected"
      "&code=0&letra=X&ruta=%5C%5Cfs02%5Cengineering&result=unreachable&code=0",
  };
  for (const char* report : reports) {
    saved = fnServerGet(std::string("/logonreport.html?") + report) == "OKRWBGU9497|JTI-PJ" && saved;
    QTest::qWait(1100);
  }

  TScreenshotConsole console(dir.dir());
  TfrmMain& window = console.Window();
  Settle(window);

  // The user picker, narrowed to the names holding "an".
  OnModal([&](QWidget* picker) {
    saved = QTest::qWaitFor([picker] { return !static_cast<TfrmAddUser*>(picker)->Loading(); }, 10000) && saved;
    QTest::keyClicks(picker->findChild<QLineEdit*>("txtUserGroupName"), "an");
    QTest::qWait(50);
    Save(picker, folder, "console-picker.png");
  });
  window.findChild<QAction*>("mnuAddUser")->trigger();

  // The assignment dialog for ana.garcia with P: chosen: given already by her own row.
  auto* tree = window.findChild<QTreeView*>("tvUsersGroups");
  const QModelIndexList found = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, "ana.garcia", 1,
                                                     Qt::MatchExactly | Qt::MatchRecursive);
  const QPoint node = tree->visualRect(found.front()).center();
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, node);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, node);
  Settle(window);
  OnModal([&](QWidget* form) {
    auto* drive = form->findChild<QComboBox*>("cbDrive");
    drive->setCurrentIndex(drive->findText("S:"));
    form->findChild<QComboBox*>("ComboBoxNetworkLocationHistoryList")->setEditText("\\\\fs01\\shared");
    QTest::qWait(50);
    Save(form, folder, "console-drive-dialog.png");
  });
  window.findChild<QAction*>("mnuAddDrive2")->trigger();
  Settle(window);

  // Her effective drives.
  tree->setCurrentIndex(found.front());
  OnModal([&](QWidget* view) {
    QTest::qWait(50);
    Save(view, folder, "console-effective-drives.png");
  });
  window.findChild<QAction*>("mnuConsolidate4")->trigger();
  Settle(window);

  // The logon results; a double click on bob.smith's row opens him (his drives come from nowhere
  // the tree knows).
  fnOnNextModal([&](QWidget* view) {
    QTest::qWait(50);
    Save(view, folder, "console-logon-results.png");
    auto* list = view->findChild<QTreeView*>("lvLogonResults");
    const QModelIndexList bob = list->model()->match(list->model()->index(0, 1), Qt::DisplayRole, "bob.smith");
    if (bob.isEmpty()) {
      saved = false;
      static_cast<QDialog*>(view)->reject();
      return;
    }
    const QPoint row = list->visualRect(bob.front()).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
  });
  window.findChild<QAction*>("mnuLogonResults")->trigger();
  Settle(window);
  saved = QTest::qWaitFor([&window] { return window.Console().Shown() && window.Console().Shown()->text == "bob.smith"; }, 10000) && saved;
  QTest::qWait(50);
  Save(&window, folder, "console-logon-user.png");
  QTest::qWait(200);
  return saved;
}

}  // namespace

int main(int argc, char* argv[]) { return fnRunScreenshots(argc, argv, Shoot); }
