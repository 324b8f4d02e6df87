// TessaryManager's main window under Wine, in this process: the real window over the real core,
// driven with the messages a person's actions send, against the real server that
// wine_console_window_test.sh starts on the private loopback. Effects are read back with a
// getall of the test's own, never through the console's view.
//
// Environment: TESSARY_TEST_CLIENT, the TessaryCli.exe the console carries (for the byte-for-byte
// check). ConsoleWindowTest: the server on 127.0.0.1; 192.0.2.1 unreachable (the namespace has no
// route there). ConsoleWithoutServerTest, run apart: the server stopped (127.0.0.1 refuses) and a
// server on 127.0.0.2 that never answers.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/core/assignment_rows.h"
#include "console/core/console.h"
#include "console/core/console_settings.h"
#include "console/core/data_folder.h"
#include "console/core/export_file.h"
#include "console/core/request_catalogue.h"
#include "console/core/server_api.h"
#include "console/core/transport.h"
#include "console/core/window_rules.h"
#include "console/win32/main_window.h"
#include "console/win32/resource.h"
#include "console/win32/win_ui.h"
#include "system/file_contents.h"
#include "system/http_get.h"
#include "window_driver.h"

namespace tessary {
namespace {

using namespace wine_test;

constexpr const char* kServer = "127.0.0.1";
constexpr const char* kSilentServer = "127.0.0.2";
constexpr const char* kUnreachableServer = "192.0.2.1";
// Image indexes of list rows, compared with what ListRowImage reads back: 3 marks an ordinary
// drive, 4 a row whose letter or path occurs twice.
constexpr int kDriveImage = 3;
constexpr int kDuplicateImage = 4;

// Asks the server directly, past the console's classes, so that a fault in them cannot hide
// itself. A function that returns a value cannot use ASSERT, so a failed request is recorded and
// the body is returned as it is; the caller's own checks then run on that body.
std::string ServerGet(const std::string& url) {
  const HttpGetResult result = fnHttpGet(url, {});
  EXPECT_EQ(result.outcome, HttpGetResult::Outcome::kAnswered) << url << ": " << result.error;
  return result.body;
}

// The server's assignments, read by a request of the test's own.
std::vector<DriveAssignment> GetAll() { return fnReadAssignmentRows(ServerGet(fnReadAllUrl(kServer))).rows; }

// Seeds the server with one assignment; the two empty strings are the custom user and its
// password. A failed ASSERT ends only this helper: the failure is recorded, but the calling test
// goes on.
void AddOnServer(bool group, const std::string& name, const std::string& letter, const std::string& path) {
  ASSERT_TRUE(fniIsDoneAnswer(ServerGet(fnAddDriveUrl(kServer, {group, name, letter, path, "", ""}))));
}

// The process id in the name keeps two runs at once apart. The tests of one process share the
// folder and nothing here empties it, so a test that expects a new file removes the old one first.
std::filesystem::path TestFolder() {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  std::filesystem::path folder = std::filesystem::path(temp) / ("tessary-console-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(folder);
  return folder;
}

// Holds the chain the window stands on: the settings, the server API that asks them for the
// server, the console over that API and the window over console and settings. SetUp only writes
// the settings file; a test opens the window itself, after it has seeded the server or named
// another one.
class ConsoleWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // COM is set up for this thread as a single-threaded apartment before a window exists, and
    // TearDown gives it back once the window is gone. The two calls must stay paired, as COM
    // counts them per thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    settings_path_ = (TestFolder() / "qeltessary.conf").string();
    WriteSettings(kServer);
  }

  void TearDown() override {
    // Users go before what they use: the window refers to the console and the settings, the
    // console to the API, and the API's callback reads settings_. Leaving this to the member
    // destructors would destroy the window only after CoUninitialize.
    window_.reset();
    console_.reset();
    api_.reset();
    settings_.reset();
    // Both counts must be zero. An answer still waiting means that a dialog the test relied on did
    // not open; an unexpected one means that the console asked something the test has no answer
    // for.
    EXPECT_EQ(modals_.Waiting(), 0u) << "expected modal windows never opened";
    EXPECT_EQ(modals_.Unexpected(), 0u) << "modal windows opened that the test did not expect";
    CoUninitialize();
  }

  // Replaces the whole file, so the server named last is the only one in it. A test that wants
  // another server than SetUp's calls this before it builds the settings object.
  void WriteSettings(const std::string& server) {
    std::ofstream(settings_path_, std::ios::trunc) << "[sumary]\r\ndata01=" << server << "\r\n";
  }

  // The window over a fresh core, shown, after its start-up synchronisation.
  void OpenWindow(std::chrono::milliseconds request_timeout = kRequestTimeout) {
    // Both paths of the location name the test's own file, so what the preferences dialog stores
    // can be read back from settings_path_.
    settings_ = std::make_unique<TConsoleSettings>(SettingsLocation{settings_path_, settings_path_});
    // The API gets a callback and not the name itself: the server is looked up when it is needed.
    // That lets a server changed in the preferences take effect without a new API object, which
    // the preferences test relies on.
    api_ = std::make_unique<TServerApi>([this] { return settings_->Servidor(); },
                                        std::make_unique<THttpTransport>(request_timeout));
    console_ = std::make_unique<TConsole>(*api_);
    window_ = std::make_unique<win::TMainWindow>(*console_, *settings_);
    ASSERT_TRUE(window_->fnCreate());
    ShowWindow(Main(), SW_SHOW);
    // The synchronisation only starts here and goes on while messages are pumped. Without the wait
    // below, a test would read a tree that is not filled yet.
    window_->fnSynchronize();
    WaitIdle();
  }

  HWND Main() const { return window_->Handle(); }
  HWND Control(int id) const { return GetDlgItem(Main(), id); }
  // Asks the window itself by a message; a result other than 0 means that a command is still
  // running.
  bool Busy() const { return SendMessageW(Main(), win::kBusyQueryMessage, 0, 0) != 0; }
  // Until no command runs and every expected modal window has been answered.
  void WaitIdle() {
    // Both conditions are needed: a command can be over although an expected dialog did not open.
    // In that case the wait lasts its full 60 seconds and then fails. As in the other helpers, the
    // ASSERT leaves only this method, not the test.
    ASSERT_TRUE(PumpUntil([this] { return !Busy() && modals_.Waiting() == 0; }, 60s)) << "the window stays busy";
  }
  // Runs a menu or toolbar command to its end. Answers for the dialogs it opens must be queued
  // with modals_.Expect before the call, in the order the dialogs open, because the dialogs come
  // and go inside it.
  void Command(int id) {
    SendCommand(Main(), id);
    WaitIdle();
  }

  // The first column of the message list, top to bottom. New entries are added at the end, so the
  // last element is the latest one and the size taken before an action is the index of the first
  // entry that the action adds.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& row : ListRows(Control(IDC_MESSAGES))) texts.push_back(row.at(0));
    return texts;
  }
  // An empty list gives an empty text, so a comparison with an expected message fails in the
  // ordinary way instead of calling back() on nothing.
  std::string LastMessage() const {
    const std::vector<std::string> texts = Messages();
    return texts.empty() ? "" : texts.back();
  }
  bool HasMessage(const std::string& text) const {
    const std::vector<std::string> texts = Messages();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }

  // Shows a user's or group's list by a double click on its node.
  void OpenNode(const std::string& name) {
    // There is no WaitIdle here: the tests read the list and the info panel directly afterwards,
    // so they count on the double click having filled them by the time Notify returns.
    ASSERT_TRUE(SelectTreeNode(Control(IDC_TREE), name)) << name;
    Notify(Control(IDC_TREE), NM_DBLCLK);
  }

  std::string settings_path_;
  // Declared in the order they are built, each from those above it; OpenWindow follows this order
  // and TearDown goes back through it.
  std::unique_ptr<TConsoleSettings> settings_;
  std::unique_ptr<TServerApi> api_;
  std::unique_ptr<TConsole> console_;
  std::unique_ptr<win::TMainWindow> window_;
  // Queues the answers to modal windows and keeps a record of those that opened. The record covers
  // the whole test, so back() is the latest window and the size counts the earlier ones too.
  TModalAnswers modals_;
};

// With the server running, emptied before each test.
class ConsoleWindowTest : public ConsoleWindowFixture {
 protected:
  // The same server process serves one test after another, so assignments of the test before would
  // show up in this one. If emptying fails, the ASSERT makes GoogleTest skip the test body, while
  // TearDown still runs.
  void SetUp() override {
    ConsoleWindowFixture::SetUp();
    ASSERT_TRUE(fniIsDoneAnswer(ServerGet(fnClearStoreUrl(kServer))));
  }
};

using ConsoleWithoutServerTest = ConsoleWindowFixture;

TEST_F(ConsoleWindowTest, StartUpShowsTheServersUsersAndGroups) {
  // Seeded before the window opens, since the start-up synchronisation is what brings these names
  // into the tree.
  AddOnServer(false, "ana", "K", "\\\\fs\\ana");
  AddOnServer(true, "sales", "S", "\\\\fs\\sales");
  OpenWindow();
  HWND tree = Control(IDC_TREE);
  // Without a parent's name TreeChildren gives the top level, which is the single root; with a
  // name it gives the nodes below that one.
  EXPECT_EQ(TreeChildren(tree), std::vector<std::string>{"Users & Groups"});
  EXPECT_EQ(TreeChildren(tree, "Users"), std::vector<std::string>{"ana"});
  EXPECT_EQ(TreeChildren(tree, "Groups"), std::vector<std::string>{"sales"});
  EXPECT_EQ(LastMessage(), "Synchronize with server: OK");
  EXPECT_FALSE(IsWindowVisible(Control(IDC_LIST))) << "nothing is shown before a node is opened";
  EXPECT_FALSE(IsWindowVisible(Control(IDC_LOADING)));
  // Every control says what it is to a screen reader.
  for (int id : {IDC_TREE, IDC_LIST, IDC_MESSAGES, IDC_TOOLBAR}) EXPECT_FALSE(WindowText(Control(id)).empty()) << id;
}

TEST_F(ConsoleWindowTest, OpeningAUserFlagsDuplicatesAndAGroupByKey) {
  // Three records of ana that overlap in two ways: "K" and "k" are one letter once case is
  // ignored, and the first and third share the path \\fs\one. So each of her three rows belongs to
  // a duplicate. The K: of bob must not count, as duplicates are looked for within one name.
  AddOnServer(false, "ana", "K", "\\\\fs\\one");
  AddOnServer(false, "ana", "k", "\\\\fs\\two");
  AddOnServer(false, "ana", "L", "\\\\fs\\one");
  AddOnServer(false, "bob", "K", "\\\\fs\\bob");
  AddOnServer(true, "sales", "S", "\\\\fs\\sales");
  OpenWindow();
  OpenNode("ana");
  HWND list = Control(IDC_LIST);
  EXPECT_TRUE(IsWindowVisible(list));
  const auto rows = ListRows(list);
  ASSERT_EQ(rows.size(), 3u);
  // This row was stored as "k"; only its display is upper-cased and given the colon.
  EXPECT_EQ(rows[1].at(1), "K:") << "letters are shown upper-cased";
  for (int row = 0; row < 3; ++row) EXPECT_EQ(ListRowImage(list, row), kDuplicateImage) << row;
  const std::vector<std::string> messages = Messages();
  // Two rows share the letter and two share the path, yet each duplicate is reported once, not
  // once per row.
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "The drive \"K:\" is duplicate - ana"), 1);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "The path of drive \"\\\\fs\\one\" is duplicate - ana"), 1);
  EXPECT_EQ(WindowText(Control(IDC_INFO_CATEGORY)), "USER NAME :");
  EXPECT_EQ(WindowText(Control(IDC_INFO_DESC01)), "ana");
  EXPECT_EQ(WindowText(Control(IDC_INFO_DESC02)), "Network Drives : 3");

  // Return on a group's node shows its list; one drive, no warning.
  const std::size_t before = Messages().size();
  // The same list control is filled again for the group. The message count taken before shows that
  // a list without duplicates adds no entry at all, not merely no warning of a known wording.
  ASSERT_TRUE(SelectTreeNode(Control(IDC_TREE), "sales"));
  PressKey(Control(IDC_TREE), VK_RETURN);
  ASSERT_EQ(ListRows(list).size(), 1u);
  EXPECT_EQ(ListRowImage(list, 0), kDriveImage);
  EXPECT_EQ(WindowText(Control(IDC_INFO_CATEGORY)), "GROUP NAME :");
  EXPECT_EQ(Messages().size(), before);

  // A header click sorts by that column; a second one reverses it.
  OpenNode("ana");
  // Column 2 holds the path. Of ana's three rows two have \\fs\one and one has \\fs\two, so the
  // first row tells the direction: "one" when ascending, "two" when reversed.
  ClickListColumn(list, 2);
  EXPECT_EQ(ListRows(list).front().at(2), "\\\\fs\\one");
  ClickListColumn(list, 2);
  EXPECT_EQ(ListRows(list).front().at(2), "\\\\fs\\two");
}

TEST_F(ConsoleWindowTest, AddsChangesAndDeletesAnAssignmentThroughTheDialog) {
  AddOnServer(false, "ana", "K", "\\\\fs\\ana");
  OpenWindow();
  OpenNode("ana");
  modals_.Expect([](HWND dialog) {
    // The letters start at J:, so M: has index 3 (J 0, K 1, L 2, M 3). CB_SETCURSEL sends the
    // dialog no change notification, so the dialog has to read the selection itself when OK is
    // pressed.
    SendDlgItemMessageW(dialog, IDC_DRIVE_LETTER, CB_SETCURSEL, 3, 0);  // "M:"
    // The blanks around the path must be cut before it is sent: the row read back from the server
    // below has exactly \\fs\m.
    SetDialogItemText(dialog, IDC_DRIVE_PATH, "  \\\\fs\\m  ");
    SetDialogItemText(dialog, IDC_DRIVE_USER, "dom\\bob");
    SetDialogItemText(dialog, IDC_DRIVE_PASSWORD, "secret");
    ClickButton(dialog, IDOK);
  });
  Command(ID_ADD_DRIVE);
  EXPECT_EQ(modals_.Opened().back().caption, "Network drive properties");
  std::vector<DriveAssignment> rows = GetAll();
  ASSERT_EQ(rows.size(), 2u);
  // A copy, because rows is read anew after the change and the id of the added record is still
  // needed for the comparison then. Index 1 relies on the server giving its records in the order
  // they were added.
  const DriveAssignment added = rows[1];
  EXPECT_EQ(added.ndusername, "ana");
  EXPECT_EQ(added.ndletter, "M");
  EXPECT_EQ(added.ndpath, "\\\\fs\\m");
  // Nobody sets this flag in the dialog; it has to be 1 because a user was typed in.
  EXPECT_EQ(added.ndcususr, 1);
  EXPECT_EQ(added.ndcususer, "dom\\bob");
  EXPECT_EQ(added.ndcuspass, "secret");
  EXPECT_EQ(ListRows(Control(IDC_LIST)).size(), 2u);
  // The command's own entry is followed by one more, so it is looked for next to last and not with
  // LastMessage.
  EXPECT_EQ(Messages().at(Messages().size() - 2), "Add drive: OK");

  // Changing it: the dialog shows its values; the server keeps its id.
  SelectListRow(Control(IDC_LIST), 1);
  std::string shown_path;
  modals_.Expect([&shown_path](HWND dialog) {
    // The text is copied out while the dialog is open and compared after Command, when the
    // dialog's controls no longer exist.
    shown_path = WindowText(GetDlgItem(dialog, IDC_DRIVE_PATH));
    SetDialogItemText(dialog, IDC_DRIVE_PATH, "\\\\fs\\n");
    ClickButton(dialog, IDOK);
  });
  Command(ID_EDIT_DRIVE);
  EXPECT_EQ(shown_path, "\\\\fs\\m");
  rows = GetAll();
  ASSERT_EQ(rows.size(), 2u);
  // The same id with another path shows that the record was changed in place; deleting it and
  // adding a new one would also leave two rows.
  EXPECT_EQ(rows[1].netdriveid, added.netdriveid);
  EXPECT_EQ(rows[1].ndpath, "\\\\fs\\n");

  // Deleting: No keeps it, Yes deletes it.
  SelectListRow(Control(IDC_LIST), 1);
  modals_.Expect([](HWND box) { ClickButton(box, IDNO); });
  Command(ID_DELETE_DRIVE);
  EXPECT_EQ(modals_.Opened().back().caption, "Delete Item");
  // The bytes C2 BF are the inverted question mark in UTF-8. The literal is split after them
  // because the D that follows is a hexadecimal digit and would be read as part of the escape.
  EXPECT_EQ(modals_.Opened().back().text, "\xC2\xBF" "Do you want delete this item?");
  EXPECT_EQ(GetAll().size(), 2u);
  SelectListRow(Control(IDC_LIST), 1);
  modals_.Expect([](HWND box) { ClickButton(box, IDYES); });
  // This time the deletion starts from the keyboard, so the list's own handling of the key is
  // covered as well. PressKey does not wait for the command, hence the WaitIdle after it.
  PressKey(Control(IDC_LIST), VK_DELETE);
  WaitIdle();
  rows = GetAll();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].ndletter, "K");
  EXPECT_EQ(ListRows(Control(IDC_LIST)).size(), 1u);
}

TEST_F(ConsoleWindowTest, DeletingAUserAsksAboutTheGroupOfTheSameName) {
  // Three assignments under two names: "staff" is both a user and a group. Deleting ana leaves
  // two, and deleting staff must then leave none, the group's record included.
  AddOnServer(false, "staff", "K", "\\\\fs\\k");
  AddOnServer(true, "staff", "S", "\\\\fs\\s");
  AddOnServer(false, "ana", "K", "\\\\fs\\ana");
  OpenWindow();
  // Names are unique across the tree: the group "staff" has no node beside the user's.
  ASSERT_EQ(TreeChildren(Control(IDC_TREE), "Users"), (std::vector<std::string>{"staff", "ana"}));
  ASSERT_TRUE(SelectTreeNode(Control(IDC_TREE), "ana"));
  modals_.Expect([](HWND box) { ClickButton(box, IDYES); });
  PressKey(Control(IDC_TREE), VK_DELETE);
  WaitIdle();
  // No group is called ana, so the question is the short one, without the sentence about group
  // assignments.
  EXPECT_EQ(modals_.Opened().back().text, "\xC2\xBF" "Do you want delete \"ana\"?");
  EXPECT_EQ(GetAll().size(), 2u);
  EXPECT_EQ(LastMessage(), "Synchronize with server: OK");

  // The user "staff" (the first node of that text): the question names the group of the same name,
  // which the server deletes too.
  HWND tree = Control(IDC_TREE);
  ASSERT_TRUE(SelectTreeNode(tree, "staff"));
  modals_.Expect([](HWND box) { ClickButton(box, IDYES); });
  Command(ID_DELETE_OBJECT);
  EXPECT_EQ(modals_.Opened().back().text,
            "\xC2\xBF" "Do you want delete \"staff\"?\n\nThe server also deletes the 1 group assignment(s) of the same name.");
  // Read from the server, not from the tree: both the user's and the group's record of "staff" are
  // gone there.
  EXPECT_TRUE(GetAll().empty());
  EXPECT_TRUE(TreeChildren(tree, "Users").empty());
  EXPECT_TRUE(TreeChildren(tree, "Groups").empty());
}

TEST_F(ConsoleWindowTest, RefusalsChangeNothing) {
  AddOnServer(false, "ana", "K", "\\\\fs\\ana");
  OpenWindow();
  OpenNode("ana");
  // The refusal an assignment dialog shows for `path`; the dialog stays open and is cancelled.
  const auto refusal_of_path = [this](const std::string& path) {
    // Two modal windows open in turn, the assignment dialog and the box with the refusal. The
    // second answer needs the dialog's handle, because the dialog stays open after a refusal and
    // Command would not end until it is cancelled. The handle may be captured by reference, as
    // Command waits for both answers before this variable goes away.
    HWND drive_dialog = nullptr;
    modals_.Expect([&drive_dialog, path](HWND dialog) {
      drive_dialog = dialog;
      SetDialogItemText(dialog, IDC_DRIVE_PATH, path);
      ClickButton(dialog, IDOK);
    });
    modals_.Expect([&drive_dialog](HWND box) {
      ClickButton(box, IDOK);
      ClickButton(drive_dialog, IDCANCEL);
    });
    Command(ID_ADD_DRIVE);
    // With fewer than two windows opened there was no refusal to read; the empty text then fails
    // the caller's check instead of passing for a message.
    return modals_.Opened().size() >= 2 ? modals_.Opened().back().text : std::string();
  };
  EXPECT_EQ(refusal_of_path("fs"), "Path dont valid");
  // A ";" would break the records: the refusal names it (its exact words are the core's).
  EXPECT_NE(refusal_of_path("\\\\fs\\a;b").find("\";\""), std::string::npos) << modals_.Opened().back().text;
  EXPECT_EQ(GetAll().size(), 1u);

  // The picker refuses a name of fewer than three characters, blanks not counted.
  HWND picker = nullptr;
  // " ab " has four characters but only two without its blanks, one short of the three that are
  // required. The picker stays open after the refusal, so the second answer has to cancel it, as
  // with the assignment dialog above.
  modals_.Expect([&picker](HWND dialog) {
    picker = dialog;
    SetDialogItemText(dialog, IDC_PICKER_NAME, " ab ");
    ClickButton(dialog, IDOK);
  });
  modals_.Expect([&picker](HWND box) {
    ClickButton(box, IDOK);
    ClickButton(picker, IDCANCEL);
  });
  Command(ID_ADD_USER);
  EXPECT_EQ(modals_.Opened().back().caption, "Orlenta");
  EXPECT_EQ(modals_.Opened().back().text, "The length of user o group name is 3");
  EXPECT_EQ(TreeChildren(Control(IDC_TREE), "Users"), std::vector<std::string>{"ana"});

  // A name already in the tree.
  modals_.Expect([](HWND dialog) {
    SetDialogItemText(dialog, IDC_PICKER_NAME, "ANA");
    ClickButton(dialog, IDOK);
  });
  // No picker is cancelled here, unlike in the case before: the test counts on the picker having
  // closed with OK by the time this box opens. "ANA" matches the node "ana", so case makes no new
  // name.
  modals_.Expect([](HWND box) { ClickButton(box, IDOK); });
  Command(ID_ADD_USER);
  EXPECT_EQ(modals_.Opened().back().text, "User already exists");

  // Without a server: no picker at all.
  window_.reset();
  // OpenWindow replaces the settings object first. The old window, console and API are therefore
  // taken down before it, in the order TearDown uses, so that none of them is left with settings
  // that no longer exist.
  console_.reset();
  api_.reset();
  WriteSettings(kUnreachableServer);
  OpenWindow();
  // Only the box is expected. Were a picker opened first, it would take this answer and the text
  // compared below would not be the box's.
  modals_.Expect([](HWND box) { ClickButton(box, IDOK); });
  Command(ID_ADD_GROUP);
  EXPECT_EQ(modals_.Opened().back().text, "No server connected!!");
}

TEST_F(ConsoleWindowTest, PickerAddsATypedNameToTheTree) {
  OpenWindow();
  modals_.Expect([](HWND dialog) {
    // Blanks and capitals are there to be removed: the node reads "sales".
    SetDialogItemText(dialog, IDC_PICKER_NAME, "  Sales  ");
    ClickButton(dialog, IDOK);
  });
  Command(ID_ADD_GROUP);
  EXPECT_EQ(modals_.Opened().back().caption, "Add group");
  EXPECT_EQ(TreeChildren(Control(IDC_TREE), "Groups"), std::vector<std::string>{"sales"});
  EXPECT_TRUE(GetAll().empty()) << "a picked name reaches the server only with its first drive";
}

TEST_F(ConsoleWindowTest, PreferencesRefuseABadServerNameAndStoreAGoodOne) {
  // The window starts on a server it cannot reach, while ana is stored on the one that answers.
  // Her node at the end can therefore only come from a synchronisation made after the preferences
  // were changed.
  WriteSettings(kUnreachableServer);
  AddOnServer(false, "ana", "K", "\\\\fs\\ana");
  OpenWindow();
  EXPECT_TRUE(HasMessage("Synchronize with server: ERROR!"));
  HWND preferences = nullptr;
  modals_.Expect([&preferences](HWND dialog) {
    preferences = dialog;
    SetDialogItemText(dialog, IDC_PREF_SERVER, "bad name!");
    ClickButton(dialog, IDOK);
  });
  // The box refuses "bad name!" and leaves the preferences open, so the same dialog is corrected
  // and confirmed from here. The blanks around the good name must not be stored, as the
  // comparisons below show.
  modals_.Expect([&preferences](HWND box) {
    ClickButton(box, IDOK);
    SetDialogItemText(preferences, IDC_PREF_SERVER, std::string(" ") + kServer + " ");
    ClickButton(preferences, IDOK);
  });
  Command(ID_PREFERENCES);
  // Exactly two windows: the preferences and one refusal. A third would mean that the corrected
  // name had been refused too.
  ASSERT_EQ(modals_.Opened().size(), 2u);
  EXPECT_EQ(modals_.Opened()[1].caption, "Preferences");
  EXPECT_EQ(settings_->Servidor(), kServer);
  // The file is read again as well as the settings object, so a change kept only in memory does
  // not pass.
  const std::optional<std::string> stored = fnReadFileIfExists(settings_path_);
  ASSERT_TRUE(stored);
  EXPECT_NE(stored->find(std::string("data01=") + kServer), std::string::npos) << *stored;
  // The new server is synchronised at once.
  EXPECT_EQ(LastMessage(), "Synchronize with server: OK");
  EXPECT_EQ(TreeChildren(Control(IDC_TREE), "Users"), std::vector<std::string>{"ana"});
}

TEST_F(ConsoleWindowTest, ExportClearAndImportWithTheirBackups) {
  // The blank inside this path has to survive both the export and the import.
  AddOnServer(false, "ana", "K", "\\\\fs\\a b");
  AddOnServer(true, "sales", "S", "\\\\fs\\sales");
  OpenWindow();
  // The state to return to, taken before anything is cleared; the export and the import are both
  // compared with it.
  const std::vector<DriveAssignment> before = GetAll();
  const std::string exported = (TestFolder() / "export.db").string();
  // A file left by an earlier test could pass for the one exported now.
  std::filesystem::remove(exported);
  modals_.Expect([exported](HWND dialog) { ChooseFileName(dialog, exported); });
  Command(ID_EXPORT_DATABASE);
  EXPECT_EQ(modals_.Opened().back().caption, "Export data base");
  EXPECT_EQ(LastMessage(), "Export: OK");
  const std::optional<std::string> file = fnReadFileIfExists(exported);
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, fnExportText(before));

  // Lists the console's data folder, where the backups go. The folder may already hold files, so
  // the checks count what is added to an earlier number and not the files themselves.
  const auto backups = [] {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(fnConsoleDataFolder())) found.push_back(entry.path());
    return found;
  };
  const std::size_t backups_before = backups().size();
  modals_.Expect([](HWND box) { ClickButton(box, IDYES); });
  Command(ID_CLEAR_DATABASE);
  EXPECT_EQ(modals_.Opened().back().caption, "Clear DB");
  EXPECT_TRUE(GetAll().empty());
  EXPECT_EQ(LastMessage(), "Clear Data Base: OK");
  // Clearing wrote one backup, and the import below adds the second. An ASSERT, as the later count
  // builds on this one.
  ASSERT_EQ(backups().size(), backups_before + 1);

  // The import opens two windows, first the file dialog and then the question, so the answers are
  // queued in that order.
  modals_.Expect([exported](HWND dialog) { ChooseFileName(dialog, exported); });
  modals_.Expect([](HWND box) { ClickButton(box, IDYES); });
  Command(ID_IMPORT_DATABASE);
  EXPECT_EQ(modals_.Opened().back().caption, "Import data base");
  EXPECT_EQ(LastMessage(), "Import: OK");
  EXPECT_EQ(backups().size(), backups_before + 2) << "the import writes a backup first";
  std::vector<DriveAssignment> after = GetAll();
  ASSERT_EQ(after.size(), before.size());
  // The records are compared by their key and in their order, not field by field, against the
  // state before the clearing.
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(fnAssignmentKey(after[i]), fnAssignmentKey(before[i])) << i;
}

TEST_F(ConsoleWindowTest, WritesTheClientItCarriesByteForByte) {
  OpenWindow();
  const char* carried = std::getenv("TESSARY_TEST_CLIENT");
  // Has to stop the test: the pointer is made into a path further down, which a null pointer does
  // not allow.
  ASSERT_TRUE(carried) << "TESSARY_TEST_CLIENT names the client the console carries";
  const std::string written = (TestFolder() / "TessaryCli-written.exe").string();
  std::filesystem::remove(written);
  modals_.Expect([written](HWND dialog) { ChooseFileName(dialog, written); });
  Command(ID_GET_CLIENT);
  EXPECT_EQ(modals_.Opened().back().caption, "Save client application");
  const std::optional<std::string> expected = fnReadFileIfExists(carried);
  const std::optional<std::string> bytes = fnReadFileIfExists(written);
  ASSERT_TRUE(expected);
  ASSERT_TRUE(bytes);
  // Two empty or tiny files would be equal as well; the size shows that a real program was
  // compared.
  EXPECT_GT(expected->size(), 1000u);
  // Compared with == inside EXPECT_TRUE, because EXPECT_EQ would print both programs' bytes when
  // they differ.
  EXPECT_TRUE(*bytes == *expected) << "the written client differs from the carried one";
  EXPECT_EQ(LastMessage(), "Client application download on " + written);
}

// The help viewer's window, if this process has one.
HWND HelpViewer() {
  HWND found = nullptr;
  // Looks only at the windows of the calling thread, so a viewer of another process is not taken
  // for this one. The callback is a plain function without captures and hands its result back
  // through the LPARAM; returning FALSE ends the search at the first match. Without a match the
  // result stays null.
  EnumThreadWindows(GetCurrentThreadId(), [](HWND window, LPARAM result) {
    wchar_t type[64] = {};
    GetClassNameW(window, type, 64);
    if (lstrcmpW(type, L"HH Parent") != 0) return TRUE;
    *reinterpret_cast<HWND*>(result) = window;
    return FALSE;
  }, reinterpret_cast<LPARAM>(&found));
  return found;
}

TEST_F(ConsoleWindowTest, DeployButtonOpensTheHelpAtItsTopic) {
  OpenWindow();
  // help.chm beside the program (the test program here): the deployment topic, context 12.
  Command(ID_DEPLOY_GPO);
  // The viewer comes up as a window of its own and not as a command that WaitIdle could wait for,
  // so messages are pumped until it is found.
  EXPECT_TRUE(PumpUntil([] { return HelpViewer() != nullptr; }, 20s)) << "no help viewer opened";
  // GoogleTest evaluates the streamed text only when the check fails, which means that a window
  // was opened; front() therefore has an element to read.
  EXPECT_TRUE(modals_.Opened().empty()) << "the viewer found no topic 12: " << modals_.Opened().front().text;
  // Closed here because neither modals_ nor TearDown looks after it, and the next search would
  // find it still open.
  if (HWND viewer = HelpViewer()) DestroyWindow(viewer);
}

TEST_F(ConsoleWindowTest, EffectiveDrivesOfAUser) {
  // Both records want K:. The first one keeps the letter and the second ends up in the extra row
  // below the letters.
  AddOnServer(false, "ana", "K", "\\\\fs\\ana");
  AddOnServer(false, "ana", "K", "\\\\fs\\second");
  OpenWindow();
  ASSERT_TRUE(SelectTreeNode(Control(IDC_TREE), "ana"));
  std::string caption;
  std::vector<std::vector<std::string>> rows;
  modals_.Expect([&caption, &rows](HWND dialog) {
    caption = WindowText(dialog);
    rows = ListRows(GetDlgItem(dialog, IDC_EFFECTIVE_LIST));
    ClickButton(dialog, IDOK);
  });
  Command(ID_CONSOLIDATE);
  EXPECT_EQ(caption, "Effective drives of ana");
  // One row per letter J: to Z:, then the record that lost its letter.
  ASSERT_EQ(rows.size(), 18u);
  EXPECT_EQ(rows[1].at(0), "K:");
  EXPECT_EQ(rows[1].at(1), "\\\\fs\\ana");
  EXPECT_EQ(rows[17].at(1), "\\\\fs\\second");
  EXPECT_EQ(LastMessage(), "Consolidate drives: OK");
}

// Reports handed to the real server as logon clients send them: the synchronisation notes them, a
// user's info panel shows the last logon per machine, and the view lists the failed drives; a double
// click on a row of a user who has no node of its own opens that user.
TEST_F(ConsoleWindowTest, LogonResultsListTheFailedDrivesAndOpenTheirUser) {
  // Only wana gets an assignment. The user wbob is known from his report alone, so he has no node
  // until the view opens him.
  AddOnServer(false, "wana", "K", "\\\\fs\\ana");
  const std::string base = std::string("http://") + kServer + ":2560/logonreport.html?";
  // One report carries several drives by repeating letra, ruta, result and code. Here K: connected
  // and L: did not, which gives the "1 connected, 1 failed" checked below; %5C is an encoded
  // backslash.
  ASSERT_TRUE(fniIsDoneAnswer(ServerGet(base + "username=wana&machine=PC01&letra=K&ruta=%5C%5Cfs%5Cana&result=connected"
                                               "&code=0&letra=L&ruta=%5C%5Cdead%5Cl&result=unreachable&code=0")));
  ASSERT_TRUE(fniIsDoneAnswer(ServerGet(base + "username=wbob&machine=PC02&letra=M&ruta=%5C%5Cfs%5Cm&result=refused&code=5")));
  OpenWindow();
  EXPECT_TRUE(HasMessage("Logon results: 2 user(s) had a failed drive at their last logon"));
  OpenNode("wana");
  const std::string panel = WindowText(Control(IDC_INFO_DESC03));
  // Start and end are checked apart because the text between them differs from run to run.
  EXPECT_EQ(panel.rfind("Last logon: PC01, ", 0), 0u) << panel;
  EXPECT_TRUE(panel.ends_with(", 1 connected, 1 failed")) << panel;

  std::string summary;
  std::vector<std::vector<std::string>> rows;
  modals_.Expect([&summary, &rows](HWND dialog) {
    summary = WindowText(GetDlgItem(dialog, IDC_LOGON_RESULTS_SUMMARY));
    HWND list = GetDlgItem(dialog, IDC_LOGON_RESULTS_LIST);
    rows = ListRows(list);
    // The row is found by its user and not by a fixed index, as the order of the rows is not part
    // of this test; the sort further down serves the same purpose. No button is clicked: the
    // double click has to close the view as well, or the command would not end.
    for (std::size_t row = 0; row < rows.size(); ++row) {
      if (rows[row].at(1) == "wbob") SelectListRow(list, static_cast<int>(row));
    }
    Notify(list, NM_DBLCLK);
  });
  Command(ID_LOGON_RESULTS);
  EXPECT_EQ(summary, "2 users had 2 failed drives at their last logon; double-click a row to open its user");
  ASSERT_EQ(rows.size(), 2u);
  std::vector<std::string> seen;
  for (const auto& row : rows) seen.push_back(row.at(1) + " " + row.at(2) + " " + row.at(3) + " " + row.at(4) + " " + row.at(5));
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"wana PC01 L: \\\\dead\\l Server unreachable",
                                            "wbob PC02 M: \\\\fs\\m Refused by the server: ERROR_ACCESS_DENIED (5)"}));
  EXPECT_EQ(LastMessage(), "Logon results: OK");
  EXPECT_EQ(WindowText(Control(IDC_INFO_DESC01)), "wbob");
  // Opening wbob gave him a node although the server holds no drive for him.
  EXPECT_EQ(WindowText(Control(IDC_INFO_DESC02)), "Network Drives : 0");
  EXPECT_EQ(TreeChildren(Control(IDC_TREE), "Users"), (std::vector<std::string>{"wana", "wbob"}));
}

int Width(const RECT& box) { return box.right - box.left; }
int Height(const RECT& box) { return box.bottom - box.top; }

TEST_F(ConsoleWindowTest, PaneBordersFollowADragWithinTheirMinimums) {
  AddOnServer(false, "ana", "K", "\\\\fs\\ana");
  OpenWindow();
  OpenNode("ana");
  const UINT dpi = win::WindowDpi(Main());
  // Measures a control anew at each call, while the constants below keep the positions from before
  // the first drag. The checks compare the two.
  const auto box = [this](int id) { return ChildRect(Control(id)); };
  const RECT search = box(IDC_SEARCH);
  const RECT tree = box(IDC_TREE);
  const RECT list = box(IDC_LIST);
  const RECT messages = box(IDC_MESSAGES);
  RECT client;
  GetClientRect(Main(), &client);
  ASSERT_EQ(Width(tree), win::Scale(kTreeWidth, dpi)) << "the tree's width at first";
  ASSERT_EQ(Height(messages), win::Scale(kMessagesHeight, dpi)) << "the message list's height at first";
  ASSERT_LT(tree.right, list.left) << "a border between the tree and the list";
  ASSERT_LT(list.bottom, messages.top) << "a border above the message list";
  // The borders are the gaps between the panes, not controls of their own, so the pointer is put
  // in the middle of a gap and the mouse messages go to the main window.
  const POINT on_tree_border{(tree.right + list.left) / 2, (tree.top + tree.bottom) / 2};
  const POINT on_messages_border{(list.left + list.right) / 2, (list.bottom + messages.top) / 2};

  // The pointer shows which way a border moves; elsewhere it stays the arrow.
  EXPECT_EQ(CursorOver(Main(), on_tree_border), LoadCursorW(nullptr, IDC_SIZEWE));
  EXPECT_EQ(CursorOver(Main(), on_messages_border), LoadCursorW(nullptr, IDC_SIZENS));
  const POINT beside_info_picture{win::Scale(2, dpi), search.top - win::Scale(30, dpi)};
  EXPECT_EQ(CursorOver(Main(), beside_info_picture), LoadCursorW(nullptr, IDC_ARROW));

  // The press takes the mouse, so the border follows it beyond the window; the release lets go.
  SendMessageW(Main(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(on_tree_border.x, on_tree_border.y));
  EXPECT_EQ(GetCapture(), Main());
  SendMessageW(Main(), WM_LBUTTONUP, 0, MAKELPARAM(on_tree_border.x, on_tree_border.y));
  EXPECT_EQ(GetCapture(), nullptr);

  // Sideways: the tree and its search box grow, the list gives way; up and down moves nothing.
  DragMouse(Main(), on_tree_border, {on_tree_border.x + 60, on_tree_border.y + 40});
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Width(box(IDC_TREE)), Width(tree) + 60);
  EXPECT_EQ(Width(box(IDC_SEARCH)), Width(search) + 60);
  EXPECT_EQ(box(IDC_LIST).left, list.left + 60);
  EXPECT_EQ(box(IDC_LIST).right, list.right);
  EXPECT_EQ(Height(box(IDC_TREE)), Height(tree));
  EXPECT_EQ(Height(box(IDC_LIST)), Height(list));
  EXPECT_EQ(box(IDC_MESSAGES).top, messages.top);
  // With the button up, moving the mouse moves nothing.
  SendMessageW(Main(), WM_MOUSEMOVE, 0, MAKELPARAM(on_tree_border.x + 200, on_tree_border.y));
  EXPECT_EQ(Width(box(IDC_TREE)), Width(tree) + 60);

  // Up: the message list grows, the views above give way.
  DragMouse(Main(), on_messages_border, {on_messages_border.x - 90, on_messages_border.y - 50});
  EXPECT_EQ(box(IDC_MESSAGES).top, messages.top - 50);
  EXPECT_EQ(box(IDC_MESSAGES).bottom, messages.bottom);
  EXPECT_EQ(box(IDC_TREE).bottom, tree.bottom - 50);
  EXPECT_EQ(box(IDC_LIST).bottom, list.bottom - 50);
  EXPECT_EQ(Width(box(IDC_TREE)), Width(tree) + 60);

  // Far beyond the window: each border stops where a pane reaches its minimum.
  const int border_x = box(IDC_TREE).right + 1;
  DragMouse(Main(), {border_x, on_tree_border.y}, {-2000, on_tree_border.y});
  EXPECT_EQ(Width(box(IDC_TREE)), win::Scale(win::kMinTreeWidth, dpi));
  // From one extreme to the other: the tree, just at its minimum, now grows until the list has
  // only its own minimum left. The list must still end at the window's edge.
  DragMouse(Main(), {box(IDC_TREE).right + 1, on_tree_border.y}, {client.right + 2000, on_tree_border.y});
  EXPECT_EQ(Width(box(IDC_LIST)), win::Scale(win::kMinListWidth, dpi));
  EXPECT_EQ(box(IDC_LIST).right, client.right);
  const int border_y = box(IDC_MESSAGES).top - 1;
  DragMouse(Main(), {on_messages_border.x, border_y}, {on_messages_border.x, client.bottom + 2000});
  EXPECT_EQ(Height(box(IDC_MESSAGES)), win::Scale(win::kMinMessagesHeight, dpi));
  DragMouse(Main(), {on_messages_border.x, box(IDC_MESSAGES).top - 1}, {on_messages_border.x, -2000});
  // The views reach from the top of the search box to the bottom of the tree; this whole height is
  // what has a minimum, not the tree alone.
  EXPECT_EQ(box(IDC_TREE).bottom - box(IDC_SEARCH).top, win::Scale(win::kMinViewsHeight, dpi));
  EXPECT_EQ(box(IDC_SEARCH).top, search.top) << "the views still start below the info panel";

  // The window made narrower and lower: the list keeps its minimum, the tree gives way, the message
  // list keeps its height; made as large again, the panes are as they were dragged.
  const RECT dragged_tree = box(IDC_TREE);
  const RECT dragged_messages = box(IDC_MESSAGES);
  RECT frame;
  GetWindowRect(Main(), &frame);
  // The window becomes 200 narrower and 100 taller. The list is already at its minimum width, so
  // the tree has to give up all 200. The message list keeps its height and moves down by 100.
  SetWindowPos(Main(), nullptr, 0, 0, Width(frame) - 200, Height(frame) + 100, SWP_NOMOVE | SWP_NOZORDER);
  RECT smaller;
  GetClientRect(Main(), &smaller);
  // Checks that the client area lost the same 200 as the frame; the widths expected below depend
  // on it.
  ASSERT_EQ(smaller.right, client.right - 200);
  EXPECT_EQ(Width(box(IDC_LIST)), win::Scale(win::kMinListWidth, dpi));
  EXPECT_EQ(Width(box(IDC_TREE)), Width(dragged_tree) - 200);
  EXPECT_EQ(box(IDC_LIST).right, smaller.right);
  EXPECT_EQ(Height(box(IDC_MESSAGES)), Height(dragged_messages));
  EXPECT_EQ(box(IDC_MESSAGES).top, dragged_messages.top + 100);
  SetWindowPos(Main(), nullptr, 0, 0, Width(frame), Height(frame), SWP_NOMOVE | SWP_NOZORDER);
  const RECT tree_again = box(IDC_TREE);
  const RECT messages_again = box(IDC_MESSAGES);
  // The squeezed sizes must not replace the dragged ones: the tree gets back the 200 it gave up
  // only if the window remembers where the border was dragged to.
  EXPECT_TRUE(EqualRect(&tree_again, &dragged_tree));
  EXPECT_TRUE(EqualRect(&messages_again, &dragged_messages));
  EXPECT_EQ(Width(box(IDC_SEARCH)), Width(dragged_tree));
  EXPECT_EQ(box(IDC_LIST).right, client.right);
}

TEST_F(ConsoleWithoutServerTest, AStoppedServerGivesTheErrorEntry) {
  OpenWindow();
  EXPECT_TRUE(HasMessage("Synchronize with server: ERROR!"));
  EXPECT_TRUE(TreeChildren(Control(IDC_TREE), "Users").empty());
  EXPECT_NE(WindowText(Control(IDC_STATUS)).find("Not connected"), std::string::npos);
}

TEST_F(ConsoleWithoutServerTest, ASilentServerLeavesTheWindowResponsive) {
  WriteSettings(kSilentServer);
  // Built step by step and not with OpenWindow, which would wait until the request is over; this
  // test needs the window in the middle of it. The request gives up after 4 seconds, which leaves
  // time for the checks below.
  settings_ = std::make_unique<TConsoleSettings>(SettingsLocation{settings_path_, settings_path_});
  api_ = std::make_unique<TServerApi>([this] { return settings_->Servidor(); },
                                      std::make_unique<THttpTransport>(std::chrono::milliseconds(4000)));
  console_ = std::make_unique<TConsole>(*api_);
  window_ = std::make_unique<win::TMainWindow>(*console_, *settings_);
  ASSERT_TRUE(window_->fnCreate());
  ShowWindow(Main(), SW_SHOW);
  window_->fnSynchronize();
  ASSERT_TRUE(Busy());
  PumpFor(500ms);
  EXPECT_TRUE(IsWindowVisible(Control(IDC_LOADING))) << "the loading panel shows while the request runs";
  // The window thread is free: it answers and repaints at once.
  DWORD_PTR answer = 0;
  EXPECT_TRUE(SendMessageTimeoutW(Main(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &answer));
  RedrawWindow(Main(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  RECT dirty;
  // GetUpdateRect returns zero when nothing is left to paint, so the forced repaint was done
  // within the call above.
  EXPECT_FALSE(GetUpdateRect(Main(), &dirty, FALSE)) << "the window painted what was invalid";
  // Still busy, so the checks above were made while the request was running and not after it had
  // ended.
  EXPECT_TRUE(Busy());
  // A second command is not taken meanwhile.
  SendCommand(Main(), ID_SYNCHRONIZE);
  WaitIdle();
  const std::vector<std::string> failed = Messages();
  ASSERT_FALSE(failed.empty());
  EXPECT_EQ(failed.front(), "Synchronize with server: ERROR!");
  EXPECT_EQ(std::count(failed.begin(), failed.end(), "Synchronize with server: ERROR!"), 1)
      << "the second command was taken";
  EXPECT_FALSE(IsWindowVisible(Control(IDC_LOADING)));

  // The loading panel's Cancel button ends a request at once.
  const std::size_t before = Messages().size();
  window_->fnSynchronize();
  ASSERT_TRUE(Busy());
  PumpFor(300ms);
  // The panel's button is found by its window class; it is the first button inside the panel.
  HWND cancel = FindWindowExW(Control(IDC_LOADING), nullptr, WC_BUTTONW, nullptr);
  ASSERT_TRUE(cancel);
  const auto pressed = std::chrono::steady_clock::now();
  SendMessageW(cancel, BM_CLICK, 0, 0);
  // The limit tells cancelling from giving up: at most 300 ms and 2 s have passed since the
  // request began, well short of its 4 seconds, so only the button can have ended it.
  ASSERT_TRUE(PumpUntil([this] { return !Busy(); }, 2s)) << "the cancelled request still runs";
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, 2s);
  const std::vector<std::string> after = Messages();
  ASSERT_GT(after.size(), before);
  // A cancelled request leaves the same error entry as a failed one; the last entry gives the
  // reason.
  EXPECT_EQ(after[before], "Synchronize with server: ERROR!");
  EXPECT_NE(after.back().find("Cancelled"), std::string::npos) << after.back();
}

}  // namespace
}  // namespace tessary
