// The assignment dialog, the directory pickers and the effective drives offscreen: real widgets and
// message boxes, the real TessarySvr with a directory file, the picker's directory named by its
// settings file; effects on the server checked with a getall of our own.
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <future>

#include "console/qt/add_network_drive_form.h"
#include "console/qt/add_user_form.h"
#include "console/qt/main_window.h"
#include "tests/console/next_modal.h"
#include "tests/console/test_server.h"
#include "tests/console/window_fixture.h"

using namespace tessary;
using namespace tessary::console_testing;

namespace {

// Three of the tests drive the dialogs or the window with little set up, and the last walks one
// user from the picker to her effective drives. The dialog and picker tests pass in their own
// callbacks, while the others go through the main window that init opens for every test. A modal
// window runs its own event loop inside the call that opens it, so its answer has to be registered
// before the click or trigger. Results arrive through the event loop, so checks poll for them, and
// WaitForCommand comes before the server's records are read.
constexpr const char* kDone = "OKRWBGU9497|JTI-PJ";

void WhenModal(std::function<void(QWidget*)> answer) { fnOnNextModal(std::move(answer)); }

// Closes the next message box, keeping its caption and text.
void ReadMessageBox(QString* caption, QString* text) {
  // The lambda writes through the two pointers later, so the caller's strings must live until the
  // box has been closed; callers wait on the text for that reason.
  WhenModal([caption, text](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    // QVERIFY returns from the lambda only: the test is marked as failed and both strings stay as
    // they were.
    QVERIFY(box != nullptr);
    *caption = box->windowTitle();
    *text = box->text();
    box->accept();
  });
}

// Reads one column of the rows under `parent`, top to bottom, the top level by default. Comparing
// the result with a QStringList therefore checks the number and the order of the rows as well as
// their text.
QStringList Column(const QAbstractItemModel* model, int column, const QModelIndex& parent = {}) {
  QStringList texts;
  for (int row = 0; row < model->rowCount(parent); ++row) texts << model->index(row, column, parent).data().toString();
  return texts;
}

void WriteText(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  std::fputs(text.c_str(), file);
  std::fclose(file);
}

}  // namespace

// QObject has to be the first base class, as moc requires. QtTest runs the private slots as tests
// in the order they are declared, with init before and cleanup after each one; the fixture
// supplies the window, the server and the temporary directory.
class DriveDialogsTest : public QObject, protected TWindowFixture {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void assignmentDialogRefusesAndNamesTheCharacter();
  void pickerShowsItsLoadingThenFiltersAsYouType();
  void pickerWithoutDomainStillTakesATypedName();
  void addCommandsWithoutServerSayNoServerConnected();
  void pickAddEditAndSeeEffectiveDrivesThroughTheWindow();

 private:
  QAbstractItemModel* Tree() const { return window_->findChild<QTreeView*>("tvUsersGroups")->model(); }
  QTreeView* List() const { return window_->findChild<QTreeView*>("lvNetworkDrives"); }
  // Searches the whole tree and stops at the first node whose text is exactly `text`, giving an
  // invalid index when there is none. The index is not persistent, so look the node up again after
  // the tree may have changed.
  QModelIndex Node(const QString& text) const {
    const QModelIndexList found =
        Tree()->match(Tree()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.front();
  }
};

// Both files and the variable are in place before the window opens. The same settings file is
// named twice, in the variable for the pickers and as an argument to fnOpenWindow.
void DriveDialogsTest::init() {
  WriteText(dir_.dir() + "directory.txt", "group Sales\ngroup IT\nuser alice: Sales\nuser albert: IT\nuser bob\n");
  WriteText(dir_.dir() + "directory.conf", "[directory]\nbackend=file\ndomain=CORP\nfile=directory.txt\n");
  qputenv("TESSARY_DIRECTORY_CONF", QByteArray::fromStdString(dir_.dir() + "directory.conf"));
  fnOpenWindow("[sumary]\r\ndata01=127.0.0.1\r\ndata03=1\r\n", dir_.dir() + "directory.conf");
}

// QtTest also calls this after a failed test, so the variable does not leak into the next one. The
// window is closed first, while its settings are still there.
void DriveDialogsTest::cleanup() {
  fnCloseWindow();
  qunsetenv("TESSARY_DIRECTORY_CONF");
}

void DriveDialogsTest::assignmentDialogRefusesAndNamesTheCharacter() {
  // The dialog asks this callback about the chosen letter, passing "K" without the colon the list
  // shows. A text is displayed as the conflict, and nullopt clears the label.
  TAddNetworkDriveForm form(nullptr, [](const std::string& letter) -> std::optional<std::string> {
    if (letter == "K") return "Drive K: is already given by row 7 (\\\\fs\\k).";
    return std::nullopt;
  });
  form.show();
  QCOMPARE(form.windowTitle(), QString("Network drive properties"));
  auto* drive = form.findChild<QComboBox*>("cbDrive");
  // J to Z makes 17 letters, so index 0 is J: and index 16 is Z:.
  QCOMPARE(drive->count(), 17);
  QCOMPARE(drive->itemText(0), QString("J:"));
  QCOMPARE(drive->itemText(16), QString("Z:"));
  QCOMPARE(drive->currentText(), QString("J:"));
  auto* conflict = form.findChild<QLabel*>("lblConflict");
  QCOMPARE(conflict->text(), QString());
  drive->setCurrentIndex(drive->findText("K:"));
  QCOMPARE(conflict->text(), QString("Drive K: is already given by row 7 (\\\\fs\\k)."));
  // What a screen reader reads is what is shown, and nothing when nothing is.
  QCOMPARE(conflict->accessibleName(), conflict->text());
  drive->setCurrentIndex(drive->findText("J:"));
  QCOMPARE(conflict->accessibleName(), QString());
  // K: is chosen again so that the rest of the test runs with the conflict showing. The dialog is
  // accepted with K at the end: a conflict informs but does not block OK.
  drive->setCurrentIndex(drive->findText("K:"));

  auto* location = form.findChild<QComboBox*>("ComboBoxNetworkLocationHistoryList");
  auto* user = form.findChild<QLineEdit*>("EditUserName");
  auto* ok = form.findChild<QPushButton*>("ButtonOK");
  QCOMPARE(form.findChild<QLineEdit*>("EditPassword")->echoMode(), QLineEdit::Password);
  const struct {
    const char* path;
    const char* user;
    const char* refusal;
  } cases[] = {
      {"\\\\fs\\a;b", "", "The character \";\" cannot be used in \"Network location\""},
      {"\\\\fs\\a", "dom|ana", "The character \"|\" cannot be used in \"User name\""},
      {"C:\\share", "", "Path dont valid"},
  };
  // Both fields are set afresh in each round, so only the value under test can cause the refusal.
  // After each message the dialog must still be open for another try.
  for (const auto& c : cases) {
    location->setEditText(c.path);
    user->setText(c.user);
    QString caption, text;
    ReadMessageBox(&caption, &text);
    QTest::mouseClick(ok, Qt::LeftButton);
    // Only the beginning is compared, so the message may go on after it.
    QTRY_VERIFY(text.startsWith(c.refusal));
    QCOMPARE(caption, QString());
    QVERIFY(form.isVisible());
  }
  // The blanks around the path must not reach the result, and the letter comes back as "K" without
  // its colon.
  location->setEditText("  \\\\fs\\ok  ");
  user->setText("");
  QTest::mouseClick(ok, Qt::LeftButton);
  QCOMPARE(form.result(), int(QDialog::Accepted));
  QCOMPARE(form.Result().letter, std::string("K"));
  QCOMPARE(form.Result().path, std::string("\\\\fs\\ok"));
}

void DriveDialogsTest::pickerShowsItsLoadingThenFiltersAsYouType() {
  // The listing function waits on this promise, which holds the picker in its loading state for as
  // long as the checks need. Those checks run on the GUI thread, so the listing has to run on
  // another one, or the test would never get to the release.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  TfrmAddUser picker(nullptr, DirectoryClass::User, [released](DirectoryClass) {
    released.wait();
    DirectoryListing listing;
    listing.domain = "CORP";
    char name[16];
    // Zero padding gives User00000 to User29999, all of the same length, so each digit typed
    // narrows the matches tenfold.
    for (int i = 0; i < 30000; ++i) {
      std::snprintf(name, sizeof name, "User%05d", i);
      listing.names.emplace_back(name);
    }
    return listing;
  });
  picker.show();
  QCOMPARE(picker.windowTitle(), QString("Add user"));
  QCOMPARE(picker.findChild<QLabel*>("lblTitulo01")->text(), QString("Username : "));
  auto* list = picker.findChild<QTreeView*>("lvUsuarios");
  auto* hint = picker.findChild<QLabel*>("lblHint");
  auto* name = picker.findChild<QLineEdit*>("txtUserGroupName");
  QVERIFY(picker.Loading());
  QVERIFY(!list->isEnabled());
  QCOMPARE(hint->text(), QString("Reading the directory..."));
  // The edit turns the text into lower case, yet it must still match names that begin with "User".
  // What is typed during loading is kept and filters the list once it arrives.
  QTest::keyClicks(name, "USER2999");  // typed while the directory is read
  QCOMPARE(name->text(), QString("user2999"));

  // The spy is connected before the release, so the signal cannot be emitted unseen.
  QSignalSpy listed(&picker, &TfrmAddUser::listed);
  release.set_value();
  QTRY_COMPARE(listed.count(), 1);
  QVERIFY(!picker.Loading());
  QVERIFY(list->isEnabled());
  QCOMPARE(hint->text(), QString("Windows domain CORP found..."));
  QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), QString("Username"));
  QCOMPARE(list->model()->rowCount(), 10);  // User29990 to User29999
  QTest::keyClick(name, Qt::Key_7);
  QCOMPARE(Column(list->model(), 0), QStringList{"User29997"});
  // Two backspaces turn "user29997" into "user299", which fits User29900 to User29999: 100 rows.
  // Deleting has to widen the list again.
  QTest::keyClick(name, Qt::Key_Backspace);
  QTest::keyClick(name, Qt::Key_Backspace);
  QCOMPARE(list->model()->rowCount(), 100);
  name->clear();
  // Every name begins with U, so one letter brings back all 30000 rows.
  QTest::keyClick(name, Qt::Key_U);
  QCOMPARE(list->model()->rowCount(), 30000);

  // Choosing a row copies its name into the edit in lower case. The filter keeps the listing's
  // order, so row 42 is User00042.
  list->setCurrentIndex(list->model()->index(42, 0));
  QCOMPARE(name->text(), QString("user00042"));
  QTest::mouseClick(picker.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
  QCOMPARE(picker.result(), int(QDialog::Accepted));
  QCOMPARE(picker.sUserGroupName(), std::string("user00042"));
}

void DriveDialogsTest::pickerWithoutDomainStillTakesATypedName() {
  // A default listing has neither a domain nor names, which is the outcome of a machine in no
  // domain. The list stays disabled, but the edit still works.
  TfrmAddUser picker(nullptr, DirectoryClass::Group, [](DirectoryClass) { return DirectoryListing{}; });
  picker.show();
  QCOMPARE(picker.windowTitle(), QString("Add group"));
  QCOMPARE(picker.findChild<QLabel*>("lblTitulo01")->text(), QString("Group name :"));
  QTRY_VERIFY(!picker.Loading());
  QCOMPARE(picker.findChild<QLabel*>("lblHint")->text(), QString("Dont found windows domain..."));
  QVERIFY(!picker.findChild<QTreeView*>("lvUsuarios")->isEnabled());
  auto* name = picker.findChild<QLineEdit*>("txtUserGroupName");
  // With its blanks this is four characters long, without them two. The refusal shows that the
  // length is taken after trimming.
  QTest::keyClicks(name, " ab ");
  QString caption, text;
  ReadMessageBox(&caption, &text);
  QTest::keyClick(name, Qt::Key_Return);
  QTRY_COMPARE(text, QString("The length of user o group name is 3"));
  QCOMPARE(caption, QString("Orlenta"));
  QVERIFY(picker.isVisible());
  // The accepted name is trimmed and in lower case, so " Staff " comes back as "staff".
  name->setText(" Staff ");
  QTest::keyClick(name, Qt::Key_Return);
  QCOMPARE(picker.result(), int(QDialog::Accepted));
  QCOMPARE(picker.sUserGroupName(), std::string("staff"));
}

void DriveDialogsTest::addCommandsWithoutServerSayNoServerConnected() {
  server_->fnStop();
  // The window learns that the server is gone from this attempt, which has to finish before the
  // add commands are tried.
  window_->fnSynchronize();
  WaitForCommand();
  // One command comes from the menu and adds a user, the other from the tool bar and adds a group;
  // both must be refused before a picker opens.
  const std::function<void()> commands[] = {[this] { Action("mnuAddUser")->trigger(); },
                                            [this] { ToolButton("btnAddGroup")->click(); }};
  for (const std::function<void()>& command : commands) {
    QString caption, text;
    ReadMessageBox(&caption, &text);
    command();
    QTRY_COMPARE(text, QString("No server connected!!"));
    QCOMPARE(caption, QString("Conneting"));
  }
}

void DriveDialogsTest::pickAddEditAndSeeEffectiveDrivesThroughTheWindow() {
  // This group row is stored first, so it is record 0 and the row added for alice later is record
  // 1. Alice belongs to Sales in the directory file, which is how S: reaches her.
  QCOMPARE(fnServerAdd("1", "sales", "S", "\\\\fs\\sales"), std::string(kDone));
  window_->fnSynchronize();
  WaitForCommand();

  // Pick alice from the directory: typing narrows the list, a click takes the name.
  WhenModal([](QWidget* modal) {
    auto* picker = qobject_cast<TfrmAddUser*>(modal);
    QVERIFY(picker != nullptr);
    // The picker fills its list asynchronously, so the rows can be read only after loading has
    // ended.
    QTRY_VERIFY(!picker->Loading());
    auto* list = picker->findChild<QTreeView*>("lvUsuarios");
    // The names stand in the order of the directory file, not sorted: alice comes before albert.
    QCOMPARE(Column(list->model(), 0), (QStringList{"alice", "albert", "bob"}));
    QTest::keyClicks(picker->findChild<QLineEdit*>("txtUserGroupName"), "AL");
    QCOMPARE(Column(list->model(), 0), (QStringList{"alice", "albert"}));
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::mouseClick(picker->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
  });
  Action("mnuAddUser")->trigger();
  // The picker has closed by the time trigger returns, so the node must be there already. Nothing
  // is stored on the server for alice yet; she appears in its records with her first drive.
  const QModelIndex alice = Node("alice");
  QVERIFY(alice.isValid());
  auto* tree = window_->findChild<QTreeView*>("tvUsersGroups");
  QCOMPARE(tree->currentIndex(), alice);
  // The single click comes first because an item view acts on a double click only for the item
  // that was pressed before it.
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(alice).center());
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(alice).center());
  QTRY_VERIFY(List()->isVisible());

  // Add S: the dialog names the group's row that gives it already; OK adds it anyway.
  WhenModal([](QWidget* modal) {
    auto* form = qobject_cast<TAddNetworkDriveForm*>(modal);
    QVERIFY(form != nullptr);
    auto* drive = form->findChild<QComboBox*>("cbDrive");
    drive->setCurrentIndex(drive->findText("S:"));
    QVERIFY(form->findChild<QLabel*>("lblConflict")->text().contains("of the group sales"));
    // A letter that nobody gives her clears the notice again.
    drive->setCurrentIndex(drive->findText("P:"));
    QCOMPARE(form->findChild<QLabel*>("lblConflict")->text(), QString());
    form->findChild<QComboBox*>("ComboBoxNetworkLocationHistoryList")->setEditText("\\\\fs\\alice");
    QTest::mouseClick(form->findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
  });
  Action("mnuAddDrive2")->trigger();
  QTRY_COMPARE(Column(List()->model(), 2), QStringList{"\\\\fs\\alice"});
  WaitForCommand();
  // Of a record's fields, 0 is the id, 2 the name, 4 the letter and 5 the path. Two records are
  // the group's row and her new one.
  auto records = fnServerRecords();
  QCOMPARE(records.size(), std::size_t(2));
  const std::string id = records[1][0];
  QCOMPARE(records[1][2], std::string("alice"));
  QCOMPARE(records[1][4], std::string("P"));

  // Double click on the row: the same assignment, changed; the server keeps its id.
  WhenModal([](QWidget* modal) {
    auto* form = qobject_cast<TAddNetworkDriveForm*>(modal);
    QVERIFY(form != nullptr);
    QCOMPARE(form->findChild<QComboBox*>("cbDrive")->currentText(), QString("P:"));
    auto* location = form->findChild<QComboBox*>("ComboBoxNetworkLocationHistoryList");
    QCOMPARE(location->currentText(), QString("\\\\fs\\alice"));
    location->setEditText("\\\\fs\\alice2");
    QTest::mouseClick(form->findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
  });
  const QRect row = List()->visualRect(List()->model()->index(0, 0));
  QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, row.center());
  QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, row.center());
  QTRY_COMPARE(Column(List()->model(), 2), QStringList{"\\\\fs\\alice2"});
  WaitForCommand();
  records = fnServerRecords();
  QCOMPARE(records.size(), std::size_t(2));
  // An unchanged id and still two records show that the row was changed in place, not deleted and
  // added again.
  QCOMPARE(records[1][0], id);
  QCOMPARE(records[1][5], std::string("\\\\fs\\alice2"));

  // Her effective drives: her own P: and the group's S:.
  QStringList drives, sources;
  WhenModal([&](QWidget* modal) {
    QCOMPARE(modal->windowTitle(), QString("Effective drives of alice"));
    auto* view = modal->findChild<QTreeView*>("lvEffectiveDrives");
    for (int i = 0; i < view->model()->rowCount(); ++i) {
      // The table also has rows for drives that do not connect. Column 4 holds the outcome, and
      // only rows that connect are collected, with letter, path and source from columns 0, 1 and
      // 2.
      if (view->model()->index(i, 4).data().toString() != "connects") continue;
      drives << view->model()->index(i, 0).data().toString() + " " + view->model()->index(i, 1).data().toString();
      sources << view->model()->index(i, 2).data().toString();
    }
    QTest::mouseClick(modal->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
  });
  // The node is looked up again, since the tree may have been rebuilt after the first lookup.
  tree->setCurrentIndex(Node("alice"));
  Action("mnuConsolidate4")->trigger();
  QTRY_COMPARE(drives, (QStringList{"P: \\\\fs\\alice2", "S: \\\\fs\\sales"}));
  QCOMPARE(sources, (QStringList{"own", "group sales"}));
}

int main(int argc, char* argv[]) {
  // The private network must be entered while this process has one thread: before Qt starts any.
  if (const std::string& refused = fnEnterTestNetwork(); !refused.empty()) {
    std::fprintf(stderr, "no private network here (%s)\n", refused.c_str());
    // Without a private network the run counts as passed with nothing tested, unless
    // fniMustNotSkip asks for a failure.
    return fniMustNotSkip() ? 1 : 0;
  }
  // A platform chosen by the caller is kept. The variable has to be set before QApplication is
  // built, which reads it.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  DriveDialogsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "drive_dialogs_test.moc"
