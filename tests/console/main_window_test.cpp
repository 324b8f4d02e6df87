// The console's main window offscreen against the real TessarySvr: real widgets driven by object
// name, keys and the real message boxes; effects on the server checked with a getall of our own.
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <memory>

#include "console/qt/loading_panel.h"
#include "console/qt/main_window.h"
#include "console/qt/preferences_form.h"
#include "console/qt/shell_open.h"
#include "tests/console/next_modal.h"
#include "tests/console/stub_server.h"
#include "tests/console/test_server.h"
#include "tests/console/window_fixture.h"

using namespace tessary;
using namespace tessary::console_testing;

namespace {

// The answer expected to each accepted add and logon report. It is compared in full, so another
// answer stops the test before it goes on with data the server does not hold.
constexpr const char* kDone = "OKRWBGU9497|JTI-PJ";

// Runs `answer` on the next modal window once it is up, from inside its own event loop.
void WhenModal(std::function<void(QWidget*)> answer) {
  // A modal window blocks the code that opens it, so this has to be called before the step that
  // opens one: the queued call then runs in the window's own event loop. Locals captured by
  // reference must live until that window is closed.
  QTimer::singleShot(0, [answer = std::move(answer)] {
    QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
    answer(QApplication::activeModalWidget());
  });
}

// Reads what the view's model displays, in row order. Without a parent it reads the top level,
// which for the tree is the single root.
QStringList Column(const QAbstractItemModel* model, int column, const QModelIndex& parent = {}) {
  QStringList texts;
  for (int row = 0; row < model->rowCount(parent); ++row) texts << model->index(row, column, parent).data().toString();
  return texts;
}

}  // namespace

// Each test gets a new window through init() and works it as a user would, by keys, clicks and
// actions found by object name. Commands run in the background, so a test starts one, waits with
// WaitForCommand() and only then reads the messages, the tree, the list and the labels. Changes
// meant for the server are also read back from the server itself, not only from the window.
class MainWindowTest : public QObject, protected TWindowFixture {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void opensOnTheServersTreeWithItsCaption();
  void doubleClickShowsTheListWithItsDuplicates();
  void deleteDriveAsksAndReturnMeansNo();
  void deleteUserTellsOfTheGroupOfTheSameName();
  void failedSynchronisationKeepsTheFoldersAndDisablesListCommands();
  void requestsRunWhileTheWindowRepaints();
  void cancelEndsTheRunningRequestAtOnce();
  void preferencesKeepTheLanguageAndRefuseBadServerNames();
  void preferencesCancelWritesNothing();
  void headerClicksSortIdsAsNumbers();
  void searchFiltersTheTree();
  void listCommandsCopyThePath();
  void treeMenuFollowsTheSelectedNode();
  void everyControlHasAnAccessibleName();
  void drivePathsOpenAsSmbUrls();
  void aboutBoxNamesTheProductAndClosesWithAccept();
  void logonResultsListTheFailedDrivesAndOpenTheirUser();

 private:
  // The view's own model, so a test sees the rows as they are filtered at that moment.
  QAbstractItemModel* Tree() const { return window_->findChild<QTreeView*>("tvUsersGroups")->model(); }
  QTreeView* List() const { return window_->findChild<QTreeView*>("lvNetworkDrives"); }
  QStringList Messages() const {
    return Column(window_->findChild<QTreeView*>("lvMensajes")->model(), 0);
  }
  QString Label(const char* name) const { return window_->findChild<QLabel*>(name)->text(); }
  // Users and Groups folder contents as the tree shows them.
  QStringList Children(int folder) const {
    // Row 0 at the top is "Users & Groups"; under it folder 0 is Users and folder 1 is Groups.
    const QModelIndex root = Tree()->index(0, 0);
    return Column(Tree(), 0, Tree()->index(folder, 0, root));
  }
  QModelIndex Node(const QString& text) const {
    // Searches the whole tree and stops at the first hit, so a name that stands in both folders
    // would give only one of its nodes. Without a hit the index is invalid.
    const QModelIndexList found =
        Tree()->match(Tree()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.front();
  }
  // A full synchronisation through the keyboard, waited for.
  void Synchronize() {
    QTest::keyClick(window_.get(), Qt::Key_F5);
    WaitForCommand();
  }
  void OpenNode(const QString& text) {
    auto* tree = window_->findChild<QTreeView*>("tvUsersGroups");
    const QModelIndex node = Node(text);
    // A failure here leaves only this helper, not the test that called it; the test runs on and is
    // still reported as failed.
    QVERIFY(node.isValid());
    tree->setCurrentIndex(node);
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Return);
  }
};

void MainWindowTest::init() { fnOpenWindow("[sumary]\r\ndata01=127.0.0.1\r\ndata03=1\r\n"); }

// Runs after each test, also after one that failed halfway.
void MainWindowTest::cleanup() { fnCloseWindow(); }

void MainWindowTest::opensOnTheServersTreeWithItsCaption() {
  QCOMPARE(window_->windowTitle(), QString("Velmora v1.0"));
  // The window synchronises once by itself when it opens. Counts of messages in the other tests
  // start from this one entry.
  QCOMPARE(Messages(), QStringList{"Synchronize with server: OK"});
  QCOMPARE(Column(Tree(), 0), QStringList{"Users & Groups"});
  QCOMPARE(Column(Tree(), 0, Tree()->index(0, 0)), (QStringList{"Users", "Groups"}));
  QVERIFY(window_->findChild<QTreeView*>("tvUsersGroups")->isExpanded(Tree()->index(0, 0)));
  QVERIFY(!List()->isVisible());
  QCOMPARE(Label("lblInfoCategoria"), QString("Velmora"));
  // No user or group is open yet, so the commands that work on a drive list are off.
  QVERIFY(!Action("mnuAddDrive2")->isEnabled());
  QVERIFY(!ToolButton("btnDeleteDrive")->isEnabled());
  QVERIFY(Label("lblStatusServer").startsWith("Server: 127.0.0.1    Last synchronized: "));
  QStringList menus;
  for (QAction* menu : window_->menuBar()->actions()) menus << menu->text();
  QCOMPARE(menus, (QStringList{"&File", "&Drive", "&Tools", "Data&base", "&Help"}));
  QCOMPARE(Action("mnuAddUser")->shortcut(), QKeySequence("Ctrl+A"));
  QCOMPARE(Action("mnuOpciones")->shortcut(), QKeySequence("Ctrl+Alt+C"));
  QCOMPARE(ToolButton("btnAddDrive")->toolTip(), QString("Add a drive"));
  // One action per command: the toolbar and the pop-up menus show the menu's own.
  QCOMPARE(ToolButton("btnAddDrive")->defaultAction(), Action("mnuAddDrive2"));
  QCOMPARE(ToolButton("btnSynchronize")->defaultAction(), Action("mnuSynchronize"));
  QVERIFY(window_->findChild<QMenu*>("pmNetworkDrives")->actions().contains(Action("mnuSynchronize")));

  QCOMPARE(fnServerAdd("0", "ana", "K", "\\\\fs\\ana"), std::string(kDone));
  QCOMPARE(fnServerAdd("1", "sales", "S", "\\\\fs\\sales"), std::string(kDone));
  // Ctrl+R starts the same synchronisation as F5, which Synchronize() uses.
  QTest::keyClick(window_.get(), Qt::Key_R, Qt::ControlModifier);
  WaitForCommand();
  QCOMPARE(Children(0), QStringList{"ana"});
  QCOMPARE(Children(1), QStringList{"sales"});
  QCOMPARE(Messages().size(), 2);
  // The selected node stays selected through the next rebuild of the tree.
  auto* tree = window_->findChild<QTreeView*>("tvUsersGroups");
  // A rebuild of the tree may replace its indexes, so the selection is looked up again and
  // compared by text, not by the old index.
  tree->setCurrentIndex(Node("sales"));
  Synchronize();
  QCOMPARE(tree->currentIndex().data().toString(), QString("sales"));
}

void MainWindowTest::doubleClickShowsTheListWithItsDuplicates() {
  // The letters differ only in case. Both are shown as "K:", and they count as duplicates of each
  // other.
  QCOMPARE(fnServerAdd("0", "ana", "k", "\\\\fs\\one", "dom\\ana", "secret"), std::string(kDone));
  QCOMPARE(fnServerAdd("0", "ana", "K", "\\\\fs\\two"), std::string(kDone));
  Synchronize();
  auto* tree = window_->findChild<QTreeView*>("tvUsersGroups");
  const QRect node = tree->visualRect(Node("ana"));
  // A plain click on the node comes before the double click, as it does with a real mouse.
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, node.center());
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, node.center());
  QTRY_VERIFY(List()->isVisible());
  QCOMPARE(Column(List()->model(), 1), (QStringList{"K:", "K:"}));
  QCOMPARE(Column(List()->model(), 3), (QStringList{"dom\\ana", ""}));
  // The mask stands only where a password is stored: the second drive has none, and its cell stays
  // empty.
  QCOMPARE(Column(List()->model(), 4), (QStringList{kPasswordMask, ""}));
  QVERIFY(!Column(List()->model(), 4).contains("secret"));
  QCOMPARE(List()->model()->index(0, 0).data(Qt::AccessibleDescriptionRole).toString(), QString("duplicate"));
  QCOMPARE(Messages().back(), QString("The drive \"K:\" is duplicate - ana"));
  QCOMPARE(Label("lblInfoCategoria"), QString("USER NAME :"));
  QCOMPARE(Label("lblInfoDesc01"), QString("ana"));
  QCOMPARE(Label("lblInfoDesc02"), QString("Network Drives : 2"));
  QVERIFY(Action("mnuAddDrive2")->isEnabled());
  // Adding needs only an open list, while deleting needs a current row, and opening a user selects
  // none.
  QVERIFY(!Action("mnuDeleteDrive2")->isEnabled());
  List()->setCurrentIndex(List()->model()->index(1, 0));
  QVERIFY(Action("mnuDeleteDrive2")->isEnabled());
  QVERIFY(ToolButton("btnDeleteDrive")->isEnabled());
}

void MainWindowTest::deleteDriveAsksAndReturnMeansNo() {
  QCOMPARE(fnServerAdd("0", "ana", "K", "\\\\fs\\one"), std::string(kDone));
  QCOMPARE(fnServerAdd("0", "ana", "L", "\\\\fs\\two"), std::string(kDone));
  Synchronize();
  OpenNode("ana");
  QTRY_VERIFY(List()->isVisible());
  List()->setCurrentIndex(List()->model()->index(0, 0));
  List()->setFocus();

  QString asked;
  // The box is answered by Return alone, without choosing a button, so this finds out which button
  // is the default. Both records must still be there afterwards.
  WhenModal([&asked](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    QVERIFY(box);
    asked = box->windowTitle() + "|" + box->text();
    QTest::keyClick(box, Qt::Key_Return);
  });
  QTest::keyClick(List(), Qt::Key_Delete);
  // The literal is split because a hex escape takes in every hex digit that follows: without the
  // break, the D of "Do" would become part of \xBF. The comparison can come at once, since the key
  // press returns only when the box has been closed.
  QCOMPARE(asked, QString::fromUtf8("Delete Item|\xC2\xBF" "Do you want delete this item?"));
  QCOMPARE(fnServerRecords().size(), 2u);

  // Read before the deletion, as the row is gone afterwards; the record left on the server must
  // have another id.
  const QString deleted_id = List()->model()->index(0, 0).data().toString();
  WhenModal([](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    QVERIFY(box);
    box->button(QMessageBox::Yes)->click();
  });
  // No focus or key is involved here: the action asks the same question, and this time Yes is
  // clicked.
  Action("mnuDeleteDrive2")->trigger();
  WaitForCommand();
  // A successful deletion is followed by a synchronisation, which is what brings the open list and
  // its count down to one drive.
  QCOMPARE(Messages().mid(Messages().size() - 2), (QStringList{"Delete drive: OK", "Synchronize with server: OK"}));
  const auto records = fnServerRecords();
  QCOMPARE(records.size(), 1u);
  QVERIFY(QString::fromStdString(records[0][0]) != deleted_id);
  QCOMPARE(List()->model()->rowCount(), 1);
  QCOMPARE(Label("lblInfoDesc02"), QString("Network Drives : 1"));
}

void MainWindowTest::deleteUserTellsOfTheGroupOfTheSameName() {
  QCOMPARE(fnServerAdd("0", "ops", "K", "\\\\fs\\ops"), std::string(kDone));
  QCOMPARE(fnServerAdd("1", "ops", "L", "\\\\fs\\ops-group"), std::string(kDone));
  QCOMPARE(fnServerAdd("0", "keep", "M", "\\\\fs\\keep"), std::string(kDone));
  Synchronize();
  // The group "ops" is not listed, because a user of that name exists. That is why deleting the
  // user has to tell of the group's assignment.
  QCOMPARE(Children(1), QStringList{});
  auto* tree = window_->findChild<QTreeView*>("tvUsersGroups");
  tree->setCurrentIndex(Node("ops"));
  tree->setFocus();
  QString asked;
  WhenModal([&asked](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    QVERIFY(box);
    asked = box->text();
    box->button(QMessageBox::Yes)->click();
  });
  QTest::keyClick(tree, Qt::Key_Delete);
  WaitForCommand();
  QVERIFY2(asked.startsWith(QString::fromUtf8("\xC2\xBF" "Do you want delete \"ops\"?")), qPrintable(asked));
  // The count covers the group's one record. It goes together with the user's, so only "keep" is
  // left of three records.
  QVERIFY2(asked.contains("1 group assignment(s)"), qPrintable(asked));
  QCOMPARE(Messages().mid(Messages().size() - 2), (QStringList{"Delete object: OK", "Synchronize with server: OK"}));
  const auto records = fnServerRecords();
  QCOMPARE(records.size(), 1u);
  QCOMPARE(records[0][2], std::string("keep"));
  QCOMPARE(Children(0), QStringList{"keep"});
}

void MainWindowTest::failedSynchronisationKeepsTheFoldersAndDisablesListCommands() {
  QCOMPARE(fnServerAdd("0", "ana", "K", "\\\\fs\\ana"), std::string(kDone));
  Synchronize();
  OpenNode("ana");
  QTRY_VERIFY(Action("mnuAddDrive2")->isEnabled());
  // From here on the window asks an address where nothing listens, so the request is refused and
  // does not hang.
  server_->fnStop();
  Synchronize();
  // A failure writes two entries: the command's outcome, then the reason.
  QCOMPARE(Messages()[Messages().size() - 2], QString("Synchronize with server: ERROR!"));
  QVERIFY2(Messages().back().startsWith("The server refused the connection or cannot be reached: "),
           qPrintable(Messages().back()));
  QCOMPARE(Column(Tree(), 0, Tree()->index(0, 0)), (QStringList{"Users", "Groups"}));
  // The two folders stay, but their contents go, and the open list closes with them, which turns
  // the list commands off.
  QCOMPARE(Children(0), QStringList{});
  QVERIFY(!List()->isVisible());
  QVERIFY(!Action("mnuAddDrive2")->isEnabled());
  QVERIFY(!ToolButton("btnAddDrive")->isEnabled());
  QVERIFY(Label("lblStatusServer").contains("Last synchronized"));  // the last good one stays named
  // The restarted server still has its records, so ana comes back without being added again.
  server_->fnStart();
  Synchronize();
  QCOMPARE(Messages().back(), QString("Synchronize with server: OK"));
  QCOMPARE(Children(0), QStringList{"ana"});
}

void MainWindowTest::requestsRunWhileTheWindowRepaints() {
  server_->fnStop();
  // The real server stops first so that the stub can take its place. It is held by pointer because
  // the test has to end it in the middle, while the request is still waiting.
  auto hanging = std::make_unique<StubServer>("");
  const qsizetype before = Messages().size();
  // Returns while the request is still running; the checks below depend on that.
  window_->fnSynchronize();
  auto* panel = window_->findChild<TLoadingPanel*>("pnLoading");
  QTRY_VERIFY(panel->isVisible());
  QVERIFY(window_->Busy());
  // What uses the core waits; help, About, Preferences and Exit do not.
  for (const char* waiting : {"mnuSynchronize", "mnuAddUser", "mnuExportDatabase", "mnuGetClientApp"}) {
    QVERIFY2(!Action(waiting)->isEnabled(), waiting);
  }
  for (const char* usable : {"mnuContents", "mnuWebsite", "mnuAbout", "mnuOpciones", "mnuSalir"}) {
    QVERIFY2(Action(usable)->isEnabled(), usable);
  }
  QVERIFY(window_->menuBar()->isEnabled());
  // Another command waits: it is not started while this one runs.
  QVERIFY(!window_->fnRunCommand([] {}));
  // The window thread is free: timers fire and the window paints.
  bool ticked = false;
  // The timer can fire only if the window's event loop runs during the request. A request made on
  // the window's thread would hold it back.
  QTimer::singleShot(10, [&ticked] { ticked = true; });
  QTRY_VERIFY(ticked);
  QVERIFY(!window_->grab().isNull());
  hanging.reset();  // the stub goes: the request fails at once
  WaitForCommand();
  QVERIFY(!panel->isVisible());
  QVERIFY(Action("mnuSynchronize")->isEnabled());
  QCOMPARE(Messages().size(), before + 2);  // the entry and its reason
  QCOMPARE(Messages()[before], QString("Synchronize with server: ERROR!"));
}

// The server never answers: the loading panel's Cancel button, Esc and closing the window each
// end the request at once (the wait for the command is shorter than the request's time-out).
void MainWindowTest::cancelEndsTheRunningRequestAtOnce() {
  server_->fnStop();
  StubServer hanging("");
  auto* panel = window_->findChild<TLoadingPanel*>("pnLoading");
  auto* cancel = panel->findChild<QPushButton*>("btnCancelRequest");
  QVERIFY(cancel != nullptr);

  qsizetype before = Messages().size();
  // Each round counts the messages anew and expects the same two entries, so a cancelled command
  // ends like any failed one, with "Cancelled" as its reason.
  window_->fnSynchronize();
  QTRY_VERIFY(panel->isVisible());
  QTest::mouseClick(cancel, Qt::LeftButton);
  WaitForCommand();
  QCOMPARE(Messages().mid(before), (QStringList{"Synchronize with server: ERROR!", "Cancelled"}));

  before = Messages().size();
  window_->fnSynchronize();
  // Esc is sent as soon as the command is running, without waiting for the panel, so cancelling
  // does not depend on the panel being visible.
  QVERIFY(window_->Busy());
  QTest::keyClick(window_.get(), Qt::Key_Escape);
  WaitForCommand();
  QCOMPARE(Messages().mid(before), (QStringList{"Synchronize with server: ERROR!", "Cancelled"}));

  // The next command's request goes out again.
  QVERIFY(window_->fnRunCommand([this] { console_->fnLoadUsersAndGroups(true); }));
  // The panel shows that this request is really under way, so an earlier cancel does not carry
  // over to the next command.
  QTRY_VERIFY(panel->isVisible());
  before = Messages().size();
  window_->close();  // waits for the command, which the cancel ends at once
  // Closing cancels and then lets the command finish, so its two entries are still written before
  // the window is idle.
  QTRY_VERIFY(!window_->Busy());
  QTRY_COMPARE(Messages().mid(before), (QStringList{"Synchronize with server: ERROR!", "Cancelled"}));
}

void MainWindowTest::preferencesKeepTheLanguageAndRefuseBadServerNames() {
  QString refusal;
  int shown_language = -1;
  // Two modal windows are nested here. The answer to the refusal box has to be queued before OK is
  // clicked, because that click returns only once the box is gone.
  WhenModal([&](QWidget* modal) {
    auto* preferences = qobject_cast<TPreferencesForm*>(modal);
    QVERIFY(preferences);
    QCOMPARE(preferences->windowTitle(), QString("Preferences"));
    // Carried out of the lambda and compared at the end: a check that fails in here leaves only
    // the lambda.
    shown_language = preferences->findChild<QComboBox*>("ComboBoxLanguages")->currentIndex();
    auto* server = preferences->findChild<QLineEdit*>("txtServerName");
    QCOMPARE(server->text(), QString("127.0.0.1"));
    // A path and a query after the host are refused. The second try has only spaces around ::1,
    // and these are trimmed.
    server->setText("fs01/getall.html?");
    WhenModal([&refusal](QWidget* box) {
      refusal = qobject_cast<QMessageBox*>(box)->text();
      QTest::keyClick(box, Qt::Key_Return);
    });
    preferences->findChild<QPushButton*>("ButtonOK")->click();
    QVERIFY(preferences->isVisible());  // refused: the dialog stays open
    server->setText("  ::1 ");
    preferences->findChild<QPushButton*>("ButtonOK")->click();
  });
  // The key press returns when the dialog has closed; the wait after it is for the synchronisation
  // that the new server name starts.
  QTest::keyClick(window_.get(), Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
  WaitForCommand();
  QCOMPARE(shown_language, 1);
  QVERIFY2(refusal.contains("host name"), qPrintable(refusal));
  // Stored trimmed, language kept, and the new server shown at once.
  QCOMPARE(settings_->Servidor(), std::string("::1"));
  // The file is read as raw bytes, so that the CRLF line ends and the untouched language entry are
  // checked as they were written.
  QFile file(QString::fromStdString(conf_));
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray written = file.readAll();
  QVERIFY2(written.contains("data01=::1\r\n") && written.contains("data03=1\r\n"), written.constData());
  // One entry from opening the window and one from the change of server; the refused name caused
  // no request.
  QCOMPARE(Messages().size(), 2);
  QCOMPARE(Messages().back(), QString("Synchronize with server: OK"));
  QVERIFY(Label("lblStatusServer").startsWith("Server: ::1"));
}

void MainWindowTest::preferencesCancelWritesNothing() {
  WhenModal([](QWidget* modal) {
    // Both fields are changed before Cancel, and to values other than the stored ones, so a write
    // of either would show below.
    modal->findChild<QLineEdit*>("txtServerName")->setText("elsewhere");
    modal->findChild<QComboBox*>("ComboBoxLanguages")->setCurrentIndex(0);
    modal->findChild<QPushButton*>("ButtonCancel")->click();
  });
  Action("mnuOpciones")->trigger();
  QCOMPARE(settings_->Servidor(), std::string("127.0.0.1"));
  QCOMPARE(settings_->Lenguaje(), 1);
  QCOMPARE(Messages().size(), 1);  // no synchronisation either
}

void MainWindowTest::headerClicksSortIdsAsNumbers() {
  // Ids 9, 10 and 11 differ in their number of digits. Sorted as text they would come out as 10,
  // 11, 9.
  server_->fnMoveIdsTo(9);
  for (const char* path : {"\\\\fs\\b", "\\\\fs\\A", "\\\\fs\\c"}) {
    QCOMPARE(fnServerAdd("0", "ana", "K", path), std::string(kDone));  // ids 9, 10, 11
  }
  Synchronize();
  OpenNode("ana");
  QTRY_VERIFY(List()->isVisible());
  QHeaderView* header = List()->header();
  // Header positions are relative to its viewport. The point lies a few pixels inside the section
  // and at half its height.
  const auto click = [header](int column) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
  };
  QCOMPARE(Column(List()->model(), 0), (QStringList{"9", "10", "11"}));
  // The first click sorts upwards, which leaves the order as it was; only the second one turns it
  // round.
  click(0);
  QCOMPARE(Column(List()->model(), 0), (QStringList{"9", "10", "11"}));
  click(0);
  QCOMPARE(Column(List()->model(), 0), (QStringList{"11", "10", "9"}));
  // A click on another column starts upwards again, although the id column was last sorted
  // downwards.
  click(2);
  QCOMPARE(Column(List()->model(), 2), (QStringList{"\\\\fs\\A", "\\\\fs\\b", "\\\\fs\\c"}));
  QCOMPARE(header->sortIndicatorSection(), 2);
  click(3);  // empty cells sort without trouble
  QCOMPARE(List()->model()->rowCount(), 3);
}

void MainWindowTest::searchFiltersTheTree() {
  for (const char* name : {"ana", "bob", "bonnie"}) QCOMPARE(fnServerAdd("0", name, "K", "\\\\fs\\x"), std::string(kDone));
  Synchronize();
  QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);
  auto* search = window_->findChild<QLineEdit*>("txtSearch");
  QTRY_VERIFY(search->hasFocus());
  // The tree is filtered while typing, without Return, and "BO" finds lower-case names. Emptying
  // the field brings every user back.
  QTest::keyClicks(search, "BO");
  QCOMPARE(Children(0), (QStringList{"bob", "bonnie"}));
  search->clear();
  QCOMPARE(Children(0), (QStringList{"ana", "bob", "bonnie"}));
}

void MainWindowTest::listCommandsCopyThePath() {
  QCOMPARE(fnServerAdd("0", "ana", "K", "\\\\fs\\share & more"), std::string(kDone));
  Synchronize();
  OpenNode("ana");
  QTRY_VERIFY(List()->isVisible());
  // Opening the list selects no row, so there is no path to copy yet.
  QVERIFY(!Action("mnuCopyDrivePath")->isEnabled());
  List()->setCurrentIndex(List()->model()->index(0, 2));
  QVERIFY(Action("mnuCopyDrivePath")->isEnabled());
  QVERIFY(Action("mnuOpenDrivePath")->isEnabled());
  Action("mnuCopyDrivePath")->trigger();
  // The ampersand has to arrive as it is, without being doubled or dropped as a menu's shortcut
  // mark would be.
  QCOMPARE(QGuiApplication::clipboard()->text(), QString("\\\\fs\\share & more"));
}

void MainWindowTest::treeMenuFollowsTheSelectedNode() {
  QCOMPARE(fnServerAdd("0", "ana", "K", "\\\\fs\\ana"), std::string(kDone));
  QCOMPARE(fnServerAdd("1", "sales", "S", "\\\\fs\\sales"), std::string(kDone));
  Synchronize();
  auto* tree = window_->findChild<QTreeView*>("tvUsersGroups");
  auto* menu = window_->findChild<QMenu*>("pmUsersGroups");
  struct Case {
    QString node;
    bool add_user, add_group, delete_visible, delete_enabled;
    QString caption;
    bool consolidate;
  };
  // The folders show the delete command but keep it disabled, and the root does not offer it at
  // all. Only the users' side offers the consolidation.
  const QList<Case> cases = {
      {"Users & Groups", true, true, false, false, "Delete", false},
      {"Users", true, false, true, false, "Delete user", true},
      {"Groups", false, true, true, false, "Delete group", false},
      {"ana", true, false, true, true, "Delete user", true},
      {"sales", false, true, true, true, "Delete group", false},
  };
  for (const Case& each : cases) {
    const QRect place = tree->visualRect(Node(each.node));
    // The menu opens on the node under the pointer, whatever was selected before.
    tree->setCurrentIndex(QModelIndex());
    // The signal is emitted directly in place of a right click. Its position is in viewport
    // coordinates, as is the rectangle from visualRect().
    emit tree->customContextMenuRequested(place.center());
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(tree->currentIndex().data().toString(), each.node);
    // The menu's list of actions is compared, not their visibility: the actions are shared, so
    // hiding one here would hide it in the menu bar and toolbars too.
    const QList<QAction*> offered = menu->actions();
    QCOMPARE(offered.contains(Action("mnuAddUser")), each.add_user);
    QCOMPARE(offered.contains(Action("mnuAddGroup")), each.add_group);
    QCOMPARE(offered.contains(Action("mnuDeleteObject4")), each.delete_visible);
    QCOMPARE(Action("mnuDeleteObject4")->isEnabled(), each.delete_enabled);
    QCOMPARE(Action("mnuDeleteObject4")->text(), each.caption);
    // With the plain caption "Delete", as on the root, the action also carries no icon.
    QCOMPARE(Action("mnuDeleteObject4")->icon().isNull(), each.caption == "Delete");
    QCOMPARE(offered.contains(Action("mnuConsolidate4")), each.consolidate);
    QVERIFY(offered.contains(Action("mnuSynchronize")));
    // The shared actions are still there for the menu bar and the toolbars.
    QVERIFY(Action("mnuAddUser")->isVisible());
    // Closed before the next case, or the wait for a visible menu would be met by this one.
    menu->hide();
  }
}

void MainWindowTest::everyControlHasAnAccessibleName() {
  QCOMPARE(fnServerAdd("0", "ana", "K", "\\\\fs\\ana"), std::string(kDone));
  Synchronize();
  // Only visible widgets are checked, so the drive list has to be open to be among them.
  OpenNode("ana");
  QTRY_VERIFY(List()->isVisible());
  // Collects every control without a name, so that one failure lists them all with class, object
  // name and parent.
  QStringList unnamed;
  for (QWidget* widget : window_->findChildren<QWidget*>()) {
    const bool control = qobject_cast<QAbstractItemView*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                         qobject_cast<QComboBox*>(widget);
    if (control && widget->isVisible() && widget->accessibleName().isEmpty()) {
      unnamed << widget->metaObject()->className() + QString(":") + widget->objectName() + ":" + widget->parent()->objectName();
    }
  }
  QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
  // Each menu of the bar has a letter of its own.
  QSet<QChar> letters;
  for (QAction* menu : window_->menuBar()->actions()) {
    const QString text = menu->text();
    // Takes the letter after the ampersand, in lower case: "&File" gives f and "Data&base" gives
    // b. A letter used twice would leave the set smaller than the number of menus.
    letters.insert(text.at(text.indexOf('&') + 1).toLower());
  }
  QCOMPARE(letters.size(), window_->menuBar()->actions().size());
}

void MainWindowTest::drivePathsOpenAsSmbUrls() {
  QCOMPARE(fnDrivePathUrl("\\\\srv\\share\\dir").toString(), QString("smb://srv/share/dir"));
  QCOMPARE(fnDrivePathUrl("\\\\srv").toString(), QString("smb://srv"));
  // The # has to be encoded, or the rest of the path would be taken as the URL's fragment.
  QCOMPARE(fnDrivePathUrl("\\\\srv\\my share\\a#b").toString(QUrl::FullyEncoded), QString("smb://srv/my%20share/a%23b"));
  QCOMPARE(fnDrivePathUrl("/mnt/files").toString(), QString("file:///mnt/files"));
  // A path that names neither a server nor a place from the root gives an empty URL, as do two
  // backslashes with no server after them.
  QVERIFY(fnDrivePathUrl("relative\\path").isEmpty());
  QVERIFY(fnDrivePathUrl("\\\\").isEmpty());
}

void MainWindowTest::aboutBoxNamesTheProductAndClosesWithAccept() {
  QStringList texts;
  QString caption;
  QString accept;
  bool closed = false;
  WhenModal([&](QWidget* about) {
    caption = about->windowTitle();
    for (const QLabel* label : about->findChildren<QLabel*>()) texts << label->text();
    accept = about->findChild<QPushButton*>("btnAccept")->text();
    QTest::keyClick(about, Qt::Key_Return);  // "&Accept" is the default button
    closed = !about->isVisible();
    // Return should have closed the box already. If it did not, this ends it, so the test fails on
    // `closed` and does not hang in the box's event loop.
    if (!closed) about->close();
  });
  ToolButton("btnAbout")->click();
  QVERIFY(closed);
  QCOMPARE(accept, QString("&Accept"));
  QCOMPARE(caption, QString("About"));
  for (const char* expected : {"QEL Velmora", "Manager version 1.0 build 365", "Contact information:", "Internet:",
                               "E-mail:"}) {
    QVERIFY2(texts.contains(expected), expected);
  }
}

// Logon clients' reports on the real server: the synchronisation notes them, a user's info panel
// shows the last logon per machine, and the view lists the failed drives; a double click on a row
// of a user who has no node of its own (drives from groups only) opens that user.
void MainWindowTest::logonResultsListTheFailedDrivesAndOpenTheirUser() {
  QCOMPARE(fnServerAdd("0", "ana", "K", "\\\\fs\\ana"), std::string(kDone));
  QCOMPARE(fnServerGet("/logonreport.html?username=ana&machine=PC01&letra=K&ruta=%5C%5Cfs%5Cana&result=connected&code=0"
                       "&letra=L&ruta=%5C%5Cdead%5Cl&result=unreachable&code=0"),
           std::string(kDone));
  // Any client may send a report: a machine name that looks like markup is shown as it stands.
  QCOMPARE(fnServerGet("/logonreport.html?username=bob&machine=%3Cb%3EPC02%3C%2Fb%3E&letra=M&ruta=%5C%5Cfs%5Cm"
                       "&result=refused&code=5"),
           std::string(kDone));
  Synchronize();
  // The window synchronised once when it opened, before the reports came.
  QCOMPARE(Messages().back(), QString("Logon results: 2 user(s) had a failed drive since the last synchronisation"));
  OpenNode("ana");
  QTRY_COMPARE(Label("lblInfoDesc01"), QString("ana"));
  QVERIFY2(Label("lblInfoDesc03").startsWith("Last logon: PC01, "), qPrintable(Label("lblInfoDesc03")));
  QVERIFY2(Label("lblInfoDesc03").endsWith(", 1 connected, 1 failed"), qPrintable(Label("lblInfoDesc03")));

  QStringList users;
  QStringList reasons;
  QString summary;
  fnOnNextModal([&](QWidget* modal) {
    QCOMPARE(modal->objectName(), QString("frmLogonResults"));
    summary = modal->findChild<QLabel*>("lblSummary")->text();
    auto* view = modal->findChild<QTreeView*>("lvLogonResults");
    // The columns are copied while the view is open, because the double click below closes it.
    users = Column(view->model(), 1);
    reasons = Column(view->model(), 5);
    // Both reports may carry the same second, so bob's row is looked up and not assumed.
    const QRect bob = view->visualRect(view->model()->index(users.indexOf("bob"), 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, bob.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, bob.center());
  });
  QTest::keyClick(window_.get(), Qt::Key_L, Qt::ControlModifier);
  QTRY_COMPARE(Label("lblInfoDesc01"), QString("bob"));
  QCOMPARE(Messages().back(), QString("Logon results: OK"));
  // Ana's L and bob's M; her connected K is not counted.
  QCOMPARE(summary, QString("2 users had 2 failed drives at their last logon; double-click a row to open its user"));
  users.sort();
  QCOMPARE(users, (QStringList{"ana", "bob"}));
  QVERIFY(reasons.contains("Server unreachable"));
  QVERIFY(reasons.contains("Refused by the server: ERROR_ACCESS_DENIED (5)"));
  QVERIFY(Children(0).contains("bob"));
  QCOMPARE(window_->SelectedNode()->text, std::string("bob"));
  QCOMPARE(Label("lblInfoDesc02"), QString("Network Drives : 0"));
  QVERIFY2(Label("lblInfoDesc03").startsWith("Last logon: <b>PC02</b>, "), qPrintable(Label("lblInfoDesc03")));
  QVERIFY2(Label("lblInfoDesc03").endsWith(", 0 connected, 1 failed"), qPrintable(Label("lblInfoDesc03")));
  // A QLabel left to itself guesses whether a text is markup and would show PC02 in bold. The
  // plain format shows the tags as they were sent.
  QCOMPARE(window_->findChild<QLabel*>("lblInfoDesc03")->textFormat(), Qt::PlainText);
  QCOMPARE(ToolButton("btnLogonResults")->defaultAction(), Action("mnuLogonResults"));
}

// Written out in place of QTEST_MAIN, because the network has to be set up before the application
// object exists.
int main(int argc, char* argv[]) {
  // The private network must be entered while this process has one thread: before Qt starts any.
  if (const std::string& refused = fnEnterTestNetwork(); !refused.empty()) {
    std::fprintf(stderr, "no private network here (%s)\n", refused.c_str());
    // Without a private network the run ends as passed, unless skipping is forbidden, in which
    // case it counts as failed.
    return fniMustNotSkip() ? 1 : 0;
  }
  // Set before QApplication is created, which loads the platform plugin. A platform chosen from
  // outside is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  MainWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
