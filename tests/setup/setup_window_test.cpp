// The setup's wizard offscreen: real widgets driven by object name, the real message boxes and
// folder chooser, and installations into a scratch machine where the real TessarySvr registers
// itself through a recording systemctl.
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <memory>

#include "setup/qt/metro_blue.h"
#include "setup/qt/setup_window.h"
#include "tests/file_bytes.h"
#include "tests/setup/setup_scratch.h"

using namespace tessary;
using setup_testing::SetupScratch;
namespace fs = std::filesystem;

namespace {

// Runs `answer` on the next modal window once it is up, from inside its own event loop.
void WhenModal(std::function<void(QWidget*)> answer) {
  // Call this before the click that opens the window. That click does not return until the window
  // is closed, so only a timer queued beforehand gets to run in the window's loop.
  QTimer::singleShot(0, [answer = std::move(answer)] {
    // Retries while events are handled, because the timer may fire before the window is up. On
    // failure the macro returns from the lambda, so `answer` never receives a null widget.
    QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
    answer(QApplication::activeModalWidget());
  });
}

// The texts come in row order, top to bottom, so comparing the result with a list also checks the
// order of the rows.
QStringList Items(const QListWidget* list) {
  QStringList texts;
  for (int row = 0; row < list->count(); ++row) texts << list->item(row)->text();
  return texts;
}

}  // namespace

// Drives one wizard window per test. Qt Test calls the private slots itself: initTestCase once,
// then init and cleanup around each test, and once per data row where a slot has a _data partner.
// A test therefore starts on the welcome page of a new window over an empty scratch machine, and
// finds its widgets by object name.
class SetupWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void startsOnTheWelcomePageWithItsTexts();
  void startsWithNothingChosenAndTheConsoleFieldsDisabled();
  void consoleBoxTogglesExactlyItsThreeFields();
  void backAndNextKeepTheValues();
  void folderChooserReplacesTheFolderOrLeavesIt();
  void nothingChosenIsRefused();
  void refusalsKeepTheChoicesPage_data();
  void refusalsKeepTheChoicesPage();
  void installsBothIntoTheScratchMachine();
  void progressPageRepaintsWhileTheRegistrationRuns();
  void failedRegistrationShowsTheErrorPage();

 private:
  template <typename T>
  T* Find(const char* name) const {
    // A missing name, or a widget of another type under that name, aborts the whole test program
    // through qFatal. Callers can therefore use the result without a null check.
    T* found = window_->findChild<T*>(name);
    if (found == nullptr) qFatal("no %s", name);
    return found;
  }
  // A click where the user clicks: a check box on its box (it spans the page, its text does not).
  void Click(const char* name) {
    QAbstractButton* button = Find<QAbstractButton>(name);
    const QPoint where = qobject_cast<QCheckBox*>(button) ? QPoint(7, button->height() / 2) : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, {}, where);
  }
  // Expects the welcome page to be showing, because the button pressed is that page's own.
  void GoToChoices() { Click("btnSiguiente01"); }
  // "Install", then waits for the finish or the error page.
  bool InstallAndWait() {
    // The spy is connected before the click, so an end signalled while the click is still being
    // handled is recorded too.
    QSignalSpy finished(window_.get(), &TfrmMainSetup::installationFinished);
    Click("BitBtn2");
    // wait() only answers to a further signal. Without looking at the count first, an installation
    // that had already ended would use up the 30 seconds and be reported as not finished.
    return finished.count() > 0 || finished.wait(30000);
  }

  // Declared before window_, so it is destroyed after it: the window is built on this machine's
  // places.
  std::unique_ptr<SetupScratch> scratch_;
  std::unique_ptr<TfrmMainSetup> window_;
};

void SetupWindowTest::initTestCase() {
  // The style belongs to the application, not to a window, so applying it once serves the windows
  // of all the tests.
  QVERIFY(fnApplyStyle(*qApp, kMetroBlueStyle));
  // An unknown style name has to be answered with false.
  QVERIFY(!fnApplyStyle(*qApp, "Windows10"));
}

// Builds the scratch machine first, since the window takes its places from it. If the window is
// not exposed, the check fails here and Qt Test does not run the test itself.
void SetupWindowTest::init() {
  scratch_ = std::make_unique<SetupScratch>();
  window_ = std::make_unique<TfrmMainSetup>(scratch_->Places());
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void SetupWindowTest::cleanup() {
  // The window goes first, while the places it was given still exist; the scratch machine follows.
  window_.reset();
  scratch_.reset();
}

void SetupWindowTest::startsOnTheWelcomePageWithItsTexts() {
  QCOMPARE(window_->windowTitle(), QString("Setup - QEL Velmora v1.0"));
  QCOMPARE(window_->size(), QSize(496, 315));
  // Equal limits keep the user from resizing the window, which goes with the missing maximize
  // button checked next.
  QCOMPARE(window_->minimumSize(), window_->maximumSize());
  QVERIFY(!(window_->windowFlags() & Qt::WindowMaximizeButtonHint));
  QCOMPARE(window_->CurrentPage(), TfrmMainSetup::kBienvenida);
  QCOMPARE(Find<QStackedWidget>("nPaginas")->currentWidget()->objectName(), QString("Bienvenida"));
  // Compared character by character, so the two blanks in "This  program" are part of the expected
  // text.
  const QStringList texts{"Client Version 1.0", "Welcome to QEL Velmora Install Program.",
                          "This  program allows you to install QEL Velmora on your hard drive.",
                          "It is strongly recommended that before proceeding, you ensure that no other Windows "
                          "programs are running.",
                          "This program need administrator rights."};
  // Collects the text of every label on the page and then looks for each expected one. Neither the
  // order nor further labels on the page matter.
  QStringList shown;
  for (const QLabel* label : Find<QWidget>("Bienvenida")->findChildren<QLabel*>()) shown << label->text();
  for (const QString& text : texts) QVERIFY2(shown.contains(text), qPrintable(text));
  QVERIFY(Find<QLabel>("Label15")->openExternalLinks());
  QVERIFY(Find<QLabel>("Label15")->text().contains("https://velmora.example/"));
  QCOMPARE(Find<QPushButton>("btnSiguiente01")->text(), QString("Next"));
  QCOMPARE(Find<QLabel>("lblAdmin")->palette().color(QPalette::WindowText), QColor(Qt::red));
  QVERIFY(Find<QLabel>("lblAdmin")->font().bold());
  QVERIFY(Find<QLabel>("lblTitulo")->font().bold());
  // Compares the title with the body text instead of a fixed size, so the check holds whatever
  // base font the application uses.
  QVERIFY(Find<QLabel>("lblTitulo")->font().pointSize() > Find<QLabel>("lblTexto01")->font().pointSize());
}

void SetupWindowTest::startsWithNothingChosenAndTheConsoleFieldsDisabled() {
  GoToChoices();
  QCOMPARE(window_->CurrentPage(), TfrmMainSetup::kRuta);
  QVERIFY(!Find<QCheckBox>("chkInstallManager")->isChecked());
  QVERIFY(!Find<QCheckBox>("chkInstallServerAgent")->isChecked());
  QCOMPARE(Find<QCheckBox>("chkInstallManager")->text(), QString("Install Management Console"));
  QCOMPARE(Find<QCheckBox>("chkInstallServerAgent")->text(), QString("Install Server Agent"));
  auto* folder = Find<QLineEdit>("txtRutaInstalacion");
  QVERIFY(!folder->isEnabled());
  // The proposed folder is shown with a "/" at its end; the installing test takes that character
  // off to see it completed again.
  QCOMPARE(folder->text(), QString::fromStdString(scratch_->ManagerFolder().string() + "/"));
  QCOMPARE(folder->maxLength(), 512);
  QVERIFY(!Find<QPushButton>("btnSelectPathInstall")->isEnabled());
  QCOMPARE(Find<QPushButton>("btnSelectPathInstall")->text(), QString("..."));
  QVERIFY(!Find<QLineEdit>("txtServer")->isEnabled());
  QCOMPARE(Find<QLineEdit>("txtServer")->text(), QString("127.0.0.1"));
  QCOMPARE(Find<QLineEdit>("txtServer")->maxLength(), 64);
  QCOMPARE(Find<QPushButton>("BitBtn1")->text(), QString("Back"));
  QCOMPARE(Find<QPushButton>("BitBtn2")->text(), QString("Install"));
  QCOMPARE(Find<QLabel>("lblContinuar")->text(), QString("Click 'Install' to continue."));
}

void SetupWindowTest::consoleBoxTogglesExactlyItsThreeFields() {
  GoToChoices();
  // Reads the widgets anew on each call, in this order: folder, chooser button, server name, agent
  // box, Install button. The first three must follow the console box; the last two must stay
  // enabled throughout.
  const auto enabled = [this] {
    return QList<bool>{Find<QLineEdit>("txtRutaInstalacion")->isEnabled(),
                       Find<QPushButton>("btnSelectPathInstall")->isEnabled(), Find<QLineEdit>("txtServer")->isEnabled(),
                       Find<QCheckBox>("chkInstallServerAgent")->isEnabled(), Find<QPushButton>("BitBtn2")->isEnabled()};
  };
  Click("chkInstallServerAgent");  // changes nothing else on the page
  QCOMPARE(enabled(), (QList<bool>{false, false, false, true, true}));
  Click("chkInstallManager");
  QCOMPARE(enabled(), (QList<bool>{true, true, true, true, true}));
  Click("chkInstallServerAgent");
  QCOMPARE(enabled(), (QList<bool>{true, true, true, true, true}));
  // The agent box was cleared just before, so now nothing is chosen and Install is still enabled.
  // Refusing an empty choice is left to the click on Install, which nothingChosenIsRefused covers.
  Click("chkInstallManager");
  QCOMPARE(enabled(), (QList<bool>{false, false, false, true, true}));
}

void SetupWindowTest::backAndNextKeepTheValues() {
  GoToChoices();
  // The console box has to be checked first: the folder and server fields are disabled without it
  // and would not take the typed keys.
  Click("chkInstallManager");
  Click("chkInstallServerAgent");
  auto* folder = Find<QLineEdit>("txtRutaInstalacion");
  // Typed keys are added to the text already there, so the proposed folder is cleared first.
  folder->clear();
  QTest::keyClicks(folder, "/srv/console");
  auto* server = Find<QLineEdit>("txtServer");
  server->clear();
  QTest::keyClicks(server, "srv01.example.org");
  Click("BitBtn1");
  QCOMPARE(window_->CurrentPage(), TfrmMainSetup::kBienvenida);
  GoToChoices();
  QCOMPARE(window_->CurrentPage(), TfrmMainSetup::kRuta);
  QVERIFY(Find<QCheckBox>("chkInstallManager")->isChecked());
  QVERIFY(Find<QCheckBox>("chkInstallServerAgent")->isChecked());
  // These are the pointers taken before going back, so the check also needs the page to keep its
  // widgets instead of building new ones.
  QCOMPARE(folder->text(), QString("/srv/console"));
  QCOMPARE(server->text(), QString("srv01.example.org"));
  QVERIFY(folder->isEnabled());
}

// Opens the chooser three times: once cancelled, once to see where it starts, and once accepted.
// Each answer is queued before the click that opens the chooser.
void SetupWindowTest::folderChooserReplacesTheFolderOrLeavesIt() {
  GoToChoices();
  Click("chkInstallManager");
  auto* folder = Find<QLineEdit>("txtRutaInstalacion");
  const QString start = folder->text();
  const QString chosen = QString::fromStdString(scratch_->Dir().path().string());

  QString title;
  // Capturing a local by reference works because the click below returns only after the handler
  // has closed the chooser.
  WhenModal([&title](QWidget* modal) {
    title = modal->windowTitle();
    modal->close();  // cancelled
  });
  Click("btnSelectPathInstall");
  QCOMPARE(title, QString("Seleccionar Ruta"));
  QCOMPARE(folder->text(), start);

  // It opens at the folder in the box; the default one is not made yet, so at its nearest parent.
  const QString made = QString::fromStdString((scratch_->Dir().path() / "made").string());
  // Only "made" is created, not the two folders below it. From made/QEL_Tessary/Manager/ the
  // chooser therefore has to climb two levels to find a folder it can open.
  fs::create_directories(scratch_->Dir().path() / "made");
  folder->setText(made + "/QEL_Tessary/Manager/");
  QString opened;
  WhenModal([&opened](QWidget* modal) {
    opened = qobject_cast<QFileDialog*>(modal)->directory().absolutePath();
    modal->close();
  });
  Click("btnSelectPathInstall");
  QCOMPARE(opened, made);
  folder->setText(start);

  WhenModal([&chosen](QWidget* modal) {
    auto* chooser = qobject_cast<QFileDialog*>(modal);
    QVERIFY(chooser != nullptr);
    QCOMPARE(chooser->objectName(), QString("JvSelectDirectory1"));
    QCOMPARE(chooser->fileMode(), QFileDialog::Directory);
    chooser->setDirectory(chosen);
    chooser->selectFile(chosen);
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
    // chooser's own version still runs.
    static_cast<QDialog*>(chooser)->accept();  // the chooser's own OK
  });
  Click("btnSelectPathInstall");
  // The chosen folder is taken as the chooser gives it, with no "/" added at this point.
  QCOMPARE(folder->text(), chosen);
}

void SetupWindowTest::nothingChosenIsRefused() {
  GoToChoices();
  QString text, caption;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // The box is read while it is open, and the values are kept in locals for checking after the
  // click has returned.
  WhenModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    QVERIFY(box != nullptr);
    text = box->text();
    caption = box->windowTitle();
    icon = box->icon();
    box->accept();
  });
  Click("BitBtn2");
  QCOMPARE(text, QString("Nothing to install"));
  QCOMPARE(caption, QString("Setup"));
  QCOMPARE(icon, QMessageBox::Critical);
  QCOMPARE(window_->CurrentPage(), TfrmMainSetup::kRuta);
  QVERIFY(scratch_->NothingInstalled());
}

// Each refusal is a message box; the choices page stays as it was and nothing is written.
void SetupWindowTest::refusalsKeepTheChoicesPage_data() {
  QTest::addColumn<QString>("folder");  // below the scratch folder, which holds a file "a-file"
  QTest::addColumn<QString>("server");
  QTest::addColumn<QString>("text");    // "%1": the folder as the setup completes it
  // "a-file" is a plain file, so no folder can be made below it. With a scratch folder /s, the
  // typed /s/a-file/sub is reported as /s/a-file/sub/.
  QTest::newRow("folder below a file") << "a-file/sub" << "srv01" << "The folder %1 could not be created: Not a directory";
  QTest::newRow("blank server name") << "new" << "  " << "Type the Server Agent's IP address or hostname.";
  // Names are compared without regard to case or to the blank after the comma, so the second entry
  // repeats the first. The message quotes the second spelling.
  QTest::newRow("server named twice") << "new" << "srv01, SRV01"
                                      << "The server must be a host name, an IPv4 address or an IPv6 address, or "
                                         "several of them separated by commas: \"SRV01\" is named twice.";
}

void SetupWindowTest::refusalsKeepTheChoicesPage() {
  QFETCH(QString, folder);
  QFETCH(QString, server);
  QFETCH(QString, text);
  // Written for all the rows, though only the first needs it. It must exist before Install is
  // pressed.
  WriteFileBytes(scratch_->Dir().path() / "a-file", "x");
  GoToChoices();
  Click("chkInstallManager");
  const QString folder_text = QString::fromStdString(scratch_->Dir().path().string()) + "/" + folder;
  Find<QLineEdit>("txtRutaInstalacion")->setText(folder_text);
  Find<QLineEdit>("txtServer")->setText(server);
  QString shown, caption;
  WhenModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    QVERIFY(box != nullptr);
    shown = box->text();
    caption = box->windowTitle();
    QCOMPARE(box->icon(), QMessageBox::Critical);
    box->accept();
  });
  Click("BitBtn2");
  // Only the first row's text has a %1; arg leaves the other texts unchanged.
  QCOMPARE(shown, text.arg(folder_text + "/"));
  QCOMPARE(caption, QString("Error"));
  QCOMPARE(window_->CurrentPage(), TfrmMainSetup::kRuta);
  // The field keeps what was typed: the "/" completed for the message is not written back.
  QCOMPARE(Find<QLineEdit>("txtRutaInstalacion")->text(), folder_text);
  QCOMPARE(Find<QLineEdit>("txtServer")->text(), server);
  QVERIFY(Find<QCheckBox>("chkInstallManager")->isChecked());
  QVERIFY(scratch_->NothingInstalled());
  // In the two rows about the server name the folder itself is acceptable. It must still be
  // absent, so a bad name has to be refused before any folder is made.
  QVERIFY(!fs::exists(scratch_->Dir().path() / "new"));
}

void SetupWindowTest::installsBothIntoTheScratchMachine() {
  GoToChoices();
  Click("chkInstallManager");
  Click("chkInstallServerAgent");
  auto* folder = Find<QLineEdit>("txtRutaInstalacion");
  // With /m/Manager/ proposed, the field now holds "  /m/Manager  ". The files must still land in
  // ManagerFolder, so the setup has to trim the blanks and complete the separator.
  folder->setText("  " + folder->text().chopped(1) + "  ");  // blanks around, no separator at the end
  Find<QLineEdit>("txtServer")->setText("  srv01.example.org ");
  QVERIFY(InstallAndWait());

  QCOMPARE(window_->CurrentPage(), TfrmMainSetup::kFinalizar);
  QCOMPARE(Find<QLabel>("lblFinal")->text(), QString("Installation completed."));
  QVERIFY(Find<QLabel>("lblFinal")->isVisible());
  QVERIFY(Find<QLabel>("lblFinal")->font().bold());
  const fs::path manager = scratch_->ManagerFolder();
  // The server name has lost its blanks, and the lines end in CR LF. Since the bytes are compared
  // whole, the file may hold nothing else.
  QCOMPARE(ReadFileBytes(manager / "qeltessary.conf"), std::string("[sumary]\r\ndata01=srv01.example.org\r\n"));
  // Compared inside QVERIFY, so a mismatch does not try to print the contents of a whole program.
  QVERIFY(ReadFileBytes(manager / "TessaryManager") == ReadFileBytes(TESSARY_MANAGER_PROGRAM));
  QVERIFY(ReadFileBytes(manager / "help.chm") == ReadFileBytes(TESSARY_HELP_FILE));
  QVERIFY(ReadFileBytes(scratch_->ServerProgram()) == ReadFileBytes(TESSARY_SERVER_PROGRAM));
  // The program's path must stand in quotes in the unit file.
  QVERIFY(ReadFileBytes(scratch_->UnitFile()).find("ExecStart=\"" + scratch_->ServerProgram().string() + "\"") !=
          std::string::npos);
  QCOMPARE(scratch_->SystemctlCalls(), SetupScratch::ExpectedCalls());

  Click("BitBtn3");  // "Exit" closes the window
  QVERIFY(!window_->isVisible());
}

// The registration is awaited off the window thread: the progress page shows and the window keeps
// handling events until it has ended.
void SetupWindowTest::progressPageRepaintsWhileTheRegistrationRuns() {
  // Slows the registration down so that there is time to watch the progress page.
  scratch_->UseSystemctl(0, "1");
  GoToChoices();
  Click("chkInstallServerAgent");
  QSignalSpy finished(window_.get(), &TfrmMainSetup::installationFinished);
  Click("BitBtn2");
  // Checked straight after the click: the handler must have returned with the installation still
  // going, otherwise the page would already be another one.
  QCOMPARE(window_->CurrentPage(), TfrmMainSetup::kInstalar);
  QCOMPARE(Find<QLabel>("lblProgreso")->text(), QString("Installation in progress, please wait."));
  int repaints = 0;
  QTimer ticker;
  connect(&ticker, &QTimer::timeout, [&] {
    // Ticks that arrive once the page has changed are not counted, so the total covers the
    // progress page alone.
    if (window_->CurrentPage() != TfrmMainSetup::kInstalar) return;
    window_->repaint();
    ++repaints;
  });
  ticker.start(20);
  // Waiting runs the event loop, and that is what lets the ticker fire. The progress page seen
  // above shows the end had not come yet, so no count is needed first.
  QVERIFY(finished.wait(30000));
  // At one tick every 20 ms, ten repaints need about 200 ms of running event loop. A window thread
  // blocked by the registration could not reach that.
  QVERIFY2(repaints >= 10, qPrintable(QString::number(repaints)));
  QCOMPARE(window_->CurrentPage(), TfrmMainSetup::kFinalizar);
}

void SetupWindowTest::failedRegistrationShowsTheErrorPage() {
  // The recording systemctl now ends with exit code 1, the code the last result line below has to
  // quote.
  scratch_->UseSystemctl(1);
  GoToChoices();
  Click("chkInstallManager");
  Click("chkInstallServerAgent");
  QVERIFY(InstallAndWait());

  QCOMPARE(window_->CurrentPage(), TfrmMainSetup::kError);
  QVERIFY(!Find<QLabel>("lblFinal")->isVisible());
  QCOMPARE(Find<QLabel>("lblFallo")->text(), QString("Installation failed."));
  const std::string manager = scratch_->ManagerFolder().string() + "/";
  const std::string server = scratch_->ServerProgram().string();
  // One line per step, in the order the steps ran. The registration comes last, so the four files
  // written before it are still listed as written beside the failure.
  const QStringList expected{
      QString::fromStdString("Written: Settings file " + manager + "qeltessary.conf"),
      QString::fromStdString("Written: Console " + manager + "TessaryManager"),
      QString::fromStdString("Written: Help file " + manager + "help.chm"),
      QString::fromStdString("Written: Server program " + server),
      QString::fromStdString("Failed: Service registration (" + server + " /install /silent) - Service \"Tessary Srv\" "
                             "failed to install with error: \"systemctl enable " + setup_testing::kUnitName +
                             " failed with exit code 1\" (exit code 1)")};
  QCOMPARE(Items(Find<QListWidget>("lwResultado")), expected);
  Click("btnSalirError");
  QVERIFY(!window_->isVisible());
}

QTEST_MAIN(SetupWindowTest)
#include "setup_window_test.moc"
