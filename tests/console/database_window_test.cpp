// The "Data&base" menu, "Get client application..." and the help commands of the main window,
// offscreen against the real TessarySvr: the real file dialogs and message boxes driven by object
// name; effects checked on the server with a getall of the test's own and on disk.
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <cstdio>
#include <fstream>
#include <functional>

#include "console/qt/main_window.h"
#include "tests/console/test_server.h"
#include "tests/console/window_fixture.h"
#include "tests/file_bytes.h"
#include "tests/temp_dir.h"

using namespace tessary;
using namespace tessary::console_testing;

namespace {

// Tests wrap this in std::string for QCOMPARE, which needs both sides to be of the same type.
constexpr const char* kDone = "OKRWBGU9497|JTI-PJ";

// Runs `answer` on the next modal window of type T once it is the active one, from inside its own
// event loop.
template <typename T>
void WhenModal(std::function<void(T*)> answer) {
  // Has to be called before the action that opens the window: trigger() blocks inside the dialog,
  // and the timer fires from the dialog's event loop. Callbacks may capture locals by reference
  // because the test function is still waiting in trigger() when they run.
  QTimer::singleShot(0, [answer = std::move(answer)] {
    // Keeps processing events until the window is active. If it never appears, the macro fails the
    // test and returns from this lambda, so `answer` is not run with a null pointer.
    QTRY_VERIFY(qobject_cast<T*>(QApplication::activeModalWidget()) != nullptr);
    answer(qobject_cast<T*>(QApplication::activeModalWidget()));
  });
}

// Chooses `path` in a file dialog, as typing it and pressing the dialog's button would.
void Choose(QFileDialog* dialog, const QString& path) {
  dialog->selectFile(path);
  // QFileDialog::accept is protected, so it is called by name through the meta-object. It runs the
  // dialog's own checks, such as the default suffix and the overwrite question.
  QMetaObject::invokeMethod(dialog, "accept");
}

unsigned Mode(const QString& path) {
  struct stat info {};
  // As the path may not exist, a failed stat gives 0; otherwise the mask leaves the permission
  // bits without the file type.
  return ::stat(path.toLocal8Bit().constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

}  // namespace

class DatabaseWindowTest : public QObject, protected TWindowFixture {
  Q_OBJECT

 private slots:
  // Qt Test runs init before and cleanup after each test slot, so every test gets a newly opened
  // window.
  void init();
  void cleanup();

  void importAsksNamingLinesAndServerAndReportsFailedLinesInOrder();
  void exportWritesAPrivateFileAndTheDialogSaysItHoldsPasswords();
  void clearAsksThenLeavesTheFixedNodes();
  void databaseCommandsRefuseWithoutAServer();
  void clientApplicationIsWrittenByteForByte();
  void helpOpensAtTheContentsAndTheDeployTopic();

 private:
  // Reads the entries from the view's model, as the user sees them. Tests note the count before a
  // command and take mid(count) afterwards to get only the new ones.
  QStringList Messages() const {
    const QAbstractItemModel* model = window_->findChild<QTreeView*>("lvMensajes")->model();
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row) texts << model->index(row, 0).data().toString();
    return texts;
  }
  // The command may still be running when fnSynchronize returns; without the wait, a test could
  // look at the tree or the messages too early.
  void Synchronize() {
    window_->fnSynchronize();
    WaitForCommand();
  }
  QString Path(const char* name) const { return QString::fromStdString(dir_.dir()) + name; }
};

// data01 is the server and data03 the language, 0 here; the titles and texts compared below are
// the ones for that setting.
void DatabaseWindowTest::init() { fnOpenWindow("[sumary]\r\ndata01=127.0.0.1\r\ndata03=0\r\n"); }

void DatabaseWindowTest::cleanup() { fnCloseWindow(); }

void DatabaseWindowTest::importAsksNamingLinesAndServerAndReportsFailedLinesInOrder() {
  const QString file = Path("three.db");
  std::ofstream(file.toStdString(), std::ios::binary)
      << "tipo=0&username=a&groupname=a&letra=K&ruta=%5C%5Cfs%5Ca&ouser=0&ousername=&ouserpass=\r\n"
         "tipo=x&username=b&groupname=b&letra=K&ruta=p&ouser=0&ousername=&ouserpass=\r\n"
         "tipo=1&username=c&groupname=c&letra=L&ruta=%5C%5Cfs%5Cc&ouser=0&ousername=&ouserpass=\r\n";
  QString asked;
  // The two answers are nested because the question appears only after the file is chosen. The
  // message box handler is queued before Choose, since accepting the dialog leads on to the
  // question.
  const auto import_answering = [&](bool yes) {
    WhenModal<QFileDialog>([&, yes](QFileDialog* dialog) {
      QCOMPARE(dialog->objectName(), QString("odImportDatabase"));
      QCOMPARE(dialog->windowTitle(), QString("Import data base"));
      QCOMPARE(dialog->nameFilters(), (QStringList{"Velmora DB (*.db)", "All files (*.*)"}));
      WhenModal<QMessageBox>([&, yes](QMessageBox* box) {
        asked = box->windowTitle() + "|" + box->text();
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
        if (yes) {
          box->button(QMessageBox::Yes)->click();
        } else {
          // Return is pressed instead of clicking No, which proves that the default button
          // declines.
          QTest::keyClick(box, Qt::Key_Return);
        }
      });
      Choose(dialog, file);
    });
    Action("mnuImportDatabase")->trigger();
  };

  const auto before = Messages().size();
  import_answering(false);
  QCOMPARE(asked, QString::fromUtf8("Import data base|\xC2\xBF" "Do you want import the 3 lines of \"") + file +
                      "\" into the server \"127.0.0.1\"?");
  // Declining leaves no trace: no new entry, and no row on the server.
  QCOMPARE(Messages().size(), before);
  QVERIFY(fnServerRecords().empty());

  import_answering(true);
  // Closing the question only starts the import, so its entries and rows are checked after the
  // command has finished.
  WaitForCommand();
  const QStringList entries = Messages().mid(before);
  QCOMPARE(entries.size(), 5);
  QVERIFY2(entries[0].startsWith("Backup before import: "), qPrintable(entries[0]));
  QCOMPARE(entries[1], QString("Add drive: ERROR"));
  QVERIFY2(entries[2].startsWith("The server did not make the change"), qPrintable(entries[2]));
  QCOMPARE(entries.mid(3), (QStringList{"Synchronize with server: OK", "Import: 1 ERROR"}));
  QCOMPARE(fnServerRecords().size(), 2u);
}

void DatabaseWindowTest::exportWritesAPrivateFileAndTheDialogSaysItHoldsPasswords() {
  QCOMPARE(fnServerAdd("0", "ana", "K", "\\\\FS\\Ana", "Dom\\Ana", " Secret "), std::string(kDone));
  Synchronize();
  // Stays false if the dialog never opens or the label is missing or hidden, so the check after
  // the trigger covers all of these.
  bool warned = false;
  WhenModal<QFileDialog>([&](QFileDialog* dialog) {
    QCOMPARE(dialog->objectName(), QString("sdExportDatabase"));
    QCOMPARE(dialog->windowTitle(), QString("Export data base"));
    QCOMPARE(dialog->defaultSuffix(), QString("db"));
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    const auto* note = dialog->findChild<QLabel*>("lblExportHoldsPasswords");
    warned = note && note->isVisible() && note->text().contains("passwords in clear");
    Choose(dialog, Path("saved"));  // no extension: the dialog adds ".db"
  });
  Action("mnuExportDatabase")->trigger();
  QVERIFY(warned);
  QCOMPARE(Messages().back(), QString("Export: OK"));
  QCOMPARE(Mode(Path("saved.db")), 0600u);
  // In the exported form "\" becomes "%5C" and a space "%20", so the spaces around the password
  // survive. Letter case is kept, and ouser is 1 because the row has its own user.
  QCOMPARE(QString::fromStdString(ReadFileBytes(Path("saved.db").toStdString())),
           QString("tipo=0&username=ana&groupname=ana&letra=K&ruta=%5C%5CFS%5CAna&ouser=1&ousername=Dom%5CAna"
                   "&ouserpass=%20Secret%20\r\n"));

  // Cancelling changes nothing and adds no entry.
  const auto before = Messages().size();
  // An export that did run would add an entry, so the unchanged count shows that cancelling
  // stopped it.
  WhenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
  Action("mnuExportDatabase")->trigger();
  QCOMPARE(Messages().size(), before);
}

void DatabaseWindowTest::clearAsksThenLeavesTheFixedNodes() {
  QCOMPARE(fnServerAdd("0", "ana", "K", "\\\\fs\\ana"), std::string(kDone));
  QCOMPARE(fnServerAdd("1", "sales", "S", "\\\\fs\\sales"), std::string(kDone));
  Synchronize();
  QString asked;
  WhenModal<QMessageBox>([&](QMessageBox* box) {
    asked = box->windowTitle() + "|" + box->text();
    box->button(QMessageBox::Yes)->click();
  });
  const auto before = Messages().size();
  Action("mnuClearDatabase")->trigger();
  WaitForCommand();
  QCOMPARE(asked, QString::fromUtf8("Clear DB|\xC2\xBF" "Do you want clear all database?"));
  const QStringList entries = Messages().mid(before);
  QCOMPARE(entries.size(), 3);
  QVERIFY2(entries[0].startsWith("Backup before clear: "), qPrintable(entries[0]));
  QCOMPARE(entries.mid(1), (QStringList{"Synchronize with server: OK", "Clear Data Base: OK"}));
  QVERIFY(fnServerRecords().empty());
  const QAbstractItemModel* tree = window_->findChild<QTreeView*>("tvUsersGroups")->model();
  const QModelIndex root = tree->index(0, 0);
  // The root keeps its two fixed children, and the sum below is 0 only if both are empty.
  QCOMPARE(tree->rowCount(root), 2);
  QCOMPARE(tree->rowCount(tree->index(0, 0, root)) + tree->rowCount(tree->index(1, 0, root)), 0);

  // The backup undoes the clear.
  const QString backup = entries[0].mid(QString("Backup before clear: ").size());
  QCOMPARE(Mode(backup), 0600u);
  WhenModal<QFileDialog>([&](QFileDialog* dialog) {
    // Queued before the file is chosen, for the question that follows it. The import then restores
    // the two rows added at the start.
    WhenModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    Choose(dialog, backup);
  });
  Action("mnuImportDatabase")->trigger();
  WaitForCommand();
  QCOMPARE(Messages().back(), QString("Import: OK"));
  QCOMPARE(fnServerRecords().size(), 2u);
}

void DatabaseWindowTest::databaseCommandsRefuseWithoutAServer() {
  server_->fnStop();
  // The window learns that the server is gone through this synchronize; the commands refuse on the
  // basis of that result.
  Synchronize();
  for (const char* command : {"mnuExportDatabase", "mnuImportDatabase", "mnuClearDatabase"}) {
    QString shown;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
      // The icon goes into the string as a number, so one comparison covers title, text and
      // severity: Critical is 3, giving "Conneting|No server connected!!|3". No file dialog or
      // question may come first, as the only handler waits for a message box.
      shown = box->windowTitle() + "|" + box->text() + "|" + QString::number(box->icon());
      box->accept();
    });
    Action(command)->trigger();
    QCOMPARE(shown, QString("Conneting|No server connected!!|%1").arg(QMessageBox::Critical));
  }
}

void DatabaseWindowTest::clientApplicationIsWrittenByteForByte() {
  QVERIFY(QDir().mkpath(Path("Deploy")));
  // The name differs from the suggested one and already has an extension in capitals, so the
  // default "exe" must not be appended. The log entry is compared with this exact path.
  const QString target = Path("Deploy/NetLogon.EXE");
  WhenModal<QFileDialog>([&](QFileDialog* dialog) {
    QCOMPARE(dialog->objectName(), QString("sdClientApp"));
    QCOMPARE(dialog->windowTitle(), QString("Save client application"));
    QCOMPARE(dialog->defaultSuffix(), QString("exe"));
    // selectedFiles gives full paths; the last section after "/" is the suggested name alone.
    QCOMPARE(dialog->selectedFiles().value(0).section('/', -1), QString("TessaryCli.exe"));
    Choose(dialog, target);
  });
  Action("mnuGetClientApp")->trigger();
  QCOMPARE(Messages().back(), "Client application download on " + target);
  const std::string expected = ReadFileBytes(TESSARY_WINDOWS_CLIENT_EXE);
  // Rules out a comparison of two empty or truncated reads, which would match without proving
  // anything.
  QVERIFY(expected.size() > 10000);
  QVERIFY(ReadFileBytes(target.toStdString()) == expected);

  // Again onto the same file: asked first, then replaced.
  std::ofstream(target.toStdString(), std::ios::binary | std::ios::trunc) << "old";
  bool asked = false;
  WhenModal<QFileDialog>([&](QFileDialog* dialog) {
    // The dialog asks about overwriting while it is being accepted, so this handler must be queued
    // before Choose. `asked` proves the question came up; the bytes compared afterwards prove that
    // "old" was replaced.
    WhenModal<QMessageBox>([&](QMessageBox* box) {
      asked = true;
      box->button(QMessageBox::Yes)->click();
    });
    Choose(dialog, target);
  });
  Action("mnuGetClientApp")->trigger();
  QVERIFY(asked);
  QVERIFY(ReadFileBytes(target.toStdString()) == expected);

  // A folder that cannot be written.
  WhenModal<QFileDialog>([&](QFileDialog* dialog) { Choose(dialog, Path("Deploy/missing/TessaryCli.exe")); });
  // The failure shows up as a log entry, not as an exception leaving the action.
  Action("mnuGetClientApp")->trigger();
  QCOMPARE(Messages().back(), QString("Client application ERROR"));
}

void DatabaseWindowTest::helpOpensAtTheContentsAndTheDeployTopic() {
  const auto before = Messages().size();
  // The help window shows the topic that help.chm, beside the program, holds for each command.
  const auto shown_title = [] {
    // Help is a separate top-level window, so it is not searched for under the main one. Hidden
    // windows are passed over, and an empty title means none is showing.
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->objectName() == "frmHelp" && window->isVisible()) {
        const auto* topic = window->findChild<QTextBrowser*>("txtHelpTopic");
        return topic ? topic->documentTitle() : QString();
      }
    }
    return QString();
  };
  Action("btnDeployGpo")->trigger();
  QCOMPARE(shown_title(), QString("Deploy GPO"));
  QTest::keyClick(window_.get(), Qt::Key_F1);
  QCOMPARE(shown_title(), QString("Tessary Help"));
  // Moves away from the contents again; otherwise the help button could do nothing and the title
  // left by F1 would still match.
  Action("btnDeployGpo")->trigger();
  ToolButton("btnHelp")->click();
  QCOMPARE(shown_title(), QString("Tessary Help"));
  QCOMPARE(Messages().size(), before);
}

int main(int argc, char* argv[]) {
  // The private network must be entered while this process has one thread: before Qt starts any.
  if (const std::string& refused = fnEnterTestNetwork(); !refused.empty()) {
    std::fprintf(stderr, "no private network here (%s)\n", refused.c_str());
    // Without the private network no test runs. That counts as a pass unless skipping is
    // forbidden, in which case the exit code is 1.
    return fniMustNotSkip() ? 1 : 0;
  }
  // A platform already chosen in the environment is kept. It must be set before QApplication is
  // constructed, which is when Qt reads it.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The backups go to a folder of this run.
  const TempDir data;
  // Set before the application and window exist, so they see this folder from the start. `data` is
  // declared first and so outlives both.
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.dir()));
  QApplication application(argc, argv);
  DatabaseWindowTest test;
  // Returns the number of failed tests, so the exit code is 0 only when none failed.
  return QTest::qExec(&test, argc, argv);
}

#include "database_window_test.moc"
