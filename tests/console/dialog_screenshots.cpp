// Renders the assignment dialog, the user picker and the effective drives of a user, against the real
// TessarySvr with a directory file in a private network, to PNG files:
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
  QTest::qWait(200);
  return saved;
}

}  // namespace

int main(int argc, char* argv[]) { return fnRunScreenshots(argc, argv, Shoot); }
