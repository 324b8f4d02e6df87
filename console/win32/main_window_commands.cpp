// The main window's commands: what each menu item, button and key does, passed on to the core.
#include <windows.h>
#include <commctrl.h>

#include <exception>
#include <memory>

#include "console/core/assignment_form.h"
#include "console/core/client_application.h"
#include "console/core/console_settings.h"
#include "console/core/data_folder.h"
#include "console/core/database_commands.h"
#include "console/core/directory_picker.h"
#include "console/core/help_topics.h"
#include "console/core/window_rules.h"
#include "console/win32/dialogs.h"
#include "console/win32/main_window.h"
#include "console/win32/resource.h"
#include "console/win32/shell.h"
#include "console/win32/win_ui.h"
#include "system/errors.h"

namespace tessary::win {
namespace {

// The settings are captured by reference, so the server's name is looked up when the commands ask
// for it, not fixed here. The settings object must therefore outlive the returned value and the
// copies of it that ClearDatabase and ImportDatabase hand to Run.
TDatabaseCommands DatabaseCommands(TConsole& console, TConsoleSettings& settings) {
  return TDatabaseCommands(console, console.Api(), [&settings] { return settings.Servidor(); }, fnConsoleDataFolder);
}

void ShowError(HWND owner, const std::exception& error) {
  MessageBoxW(owner, Wide(error.what()).c_str(), L"Error", MB_OK | MB_ICONERROR);
}

}  // namespace

// Returns false when another command is running or the runner will not start; nothing is queued,
// so the work is then dropped. The callers here return without waiting for the work, which is why
// their lambdas capture names, ids and shared results by value and never refer to their locals.
bool TMainWindow::Run(std::function<void()> work, std::function<void()> then) {
  if (Busy()) return false;
  console_.Api().fnAllowRequests();  // a cancel ends the command it was given for, no later one
  if (!runner_->fnStart(std::move(work), std::move(then))) return false;
  // Comes after the start because the commands' states depend on Busy().
  UpdateCommands();
  return true;
}

void TMainWindow::OnCommandDone() {
  // The window shows the outcome before the command's own follow-up (a dialog) runs.
  runner_->fnFinish();
  RefreshViews();
}

// Cancels the API's requests and leaves the runner alone, so the command still has to come to its
// own end before another is taken. Run lifts the cancel again when it starts the next command.
void TMainWindow::fnCancelCommand() {
  if (Busy()) console_.Api().fnCancelRequests();
}

void TMainWindow::fnSynchronize() {
  Run([this] { console_.fnSynchronize(); });
}

void TMainWindow::OnCommand(int id) {
  // While a command runs only what leaves the core alone is taken: cancel, help, about, the web site.
  if (Busy() && id != ID_CANCEL_REQUEST && id != IDCANCEL && id != ID_EXIT && id != ID_ABOUT && id != ID_WEBSITE &&
      id != ID_HELP_CONTENTS && id != ID_DEPLOY_GPO) {
    return;
  }
  switch (id) {
    case ID_CANCEL_REQUEST:
    case IDCANCEL:  // Esc
      return fnCancelCommand();
    case IDOK:  // Return: acts on the control that has the focus
      if (GetFocus() == tree_) OpenSelectedNode();
      if (GetFocus() == list_) EditSelectedDrive();
      return;
    case ID_ADD_USER: return AddFromDirectory(NodeKind::kUser);
    case ID_ADD_GROUP: return AddFromDirectory(NodeKind::kGroup);
    case ID_SYNCHRONIZE: return fnSynchronize();
    // Goes through WM_CLOSE so that leaving by the menu takes the same path as closing the window.
    case ID_EXIT: SendMessageW(window_, WM_CLOSE, 0, 0); return;
    case ID_ADD_DRIVE: return AddDrive();
    case ID_DELETE_DRIVE: return DeleteSelectedDrive();
    case ID_EDIT_DRIVE: return EditSelectedDrive();
    case ID_COPY_PATH: return CopyDrivePath();
    case ID_OPEN_PATH: return OpenDrivePath();
    case ID_PREFERENCES: return ShowPreferences();
    case ID_GET_CLIENT: return SaveClientApplication();
    case ID_EXPORT_DATABASE: return ExportDatabase();
    case ID_IMPORT_DATABASE: return ImportDatabase();
    case ID_CLEAR_DATABASE: return ClearDatabase();
    case ID_HELP_CONTENTS: return ShowHelp(window_, std::nullopt);
    case ID_DEPLOY_GPO: return ShowHelp(window_, kDeployGpoHelpContext);
    case ID_WEBSITE: return OpenAddress(window_, kWebSite);
    case ID_ABOUT: return ShowAboutDialog(window_);
    case ID_DELETE_OBJECT: return DeleteSelectedObject();
    case ID_CONSOLIDATE: return ShowEffectiveDrives();
    case ID_LOGON_RESULTS: return ShowLogonResults();
    case ID_FIND:
      SetFocus(search_);
      // Selects the whole text, so that typing replaces the previous search.
      SendMessageW(search_, EM_SETSEL, 0, -1);
      return;
    default: return;
  }
}

// Notifications do not pass the busy filter of OnCommand. The methods called from here test Busy()
// themselves, directly or through SelectedRow, and the column click does so in its own case; a new
// case that touches the core needs the same test.
LRESULT TMainWindow::OnNotify(const NMHDR& header) {
  if (header.code == TTN_GETDISPINFOW) {
    // The toolbar's hints: the string-table entry of the button's command.
    auto& info = const_cast<NMTTDISPINFOW&>(reinterpret_cast<const NMTTDISPINFOW&>(header));
    // The structure belongs to the control, and writing into it is the reply. With hinst set, the
    // hint control takes lpszText for a string resource id and loads the text itself, so a hint's
    // string must have the same id as its button's command.
    info.hinst = GetModuleHandleW(nullptr);
    info.lpszText = MAKEINTRESOURCEW(header.idFrom);
    return 0;
  }
  if (header.hwndFrom == tree_) {
    switch (header.code) {
      case NM_DBLCLK:
        OpenSelectedNode();
        // Nonzero stops the tree's own double-click action, which would expand or collapse the
        // node that was just opened.
        return 1;
      case NM_RETURN:
        OpenSelectedNode();
        return 1;
      case TVN_KEYDOWN:
        if (reinterpret_cast<const NMTVKEYDOWN&>(header).wVKey == VK_DELETE) DeleteSelectedObject();
        return 0;
      default: return 0;
    }
  }
  if (header.hwndFrom == list_) {
    switch (header.code) {
      // The row commands depend on whether a row is selected, so each change of the selection
      // works them out again.
      case LVN_ITEMCHANGED: UpdateCommands(); return 0;
      case NM_DBLCLK:
      case NM_RETURN: EditSelectedDrive(); return 0;
      case LVN_KEYDOWN:
        if (reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey == VK_DELETE) DeleteSelectedDrive();
        return 0;
      case LVN_COLUMNCLICK:
        if (Busy()) return 0;
        // The cast needs the values of DriveColumn to follow the order of the list's columns,
        // counted from 0. The core sorts its own rows and the list is then filled again from them,
        // which keeps a row's position in the list equal to its index in ListRows(), as
        // SelectedRow requires.
        console_.fnSortByColumn(static_cast<DriveColumn>(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem));
        RefreshList();
        UpdateCommands();
        return 0;
      default: return 0;
    }
  }
  return 0;
}

// The tree itself holds what identifies a node: its kind in the item's lParam and its name as the
// label. Gives nothing when no item is selected or the item cannot be read. The buffer has room
// for 511 characters and the terminator, so a longer label comes back cut.
std::optional<NodeRef> TMainWindow::SelectedNode() const {
  const HTREEITEM selected = TreeView_GetSelection(tree_);
  if (!selected) return std::nullopt;
  std::wstring text(512, L'\0');
  TVITEMW item{};
  item.mask = TVIF_TEXT | TVIF_PARAM;
  item.hItem = selected;
  item.pszText = text.data();
  item.cchTextMax = static_cast<int>(text.size());
  if (!SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return std::nullopt;
  // c_str() makes the conversion stop at the terminator; passing the string itself would carry
  // along the zeros that fill the rest of the 512.
  return NodeRef{static_cast<NodeKind>(item.lParam), Utf8(text.c_str())};
}

// Selects the first item whose kind and label both equal the node's, compared exactly, and scrolls
// it into view. Without a match it returns false and leaves the selection as it was. It only moves
// the selection; opening the node is a separate step.
bool TMainWindow::SelectNode(const NodeRef& node) {
  // Depth first over the three levels the tree has.
  std::vector<HTREEITEM> pending{TreeView_GetRoot(tree_)};
  while (!pending.empty()) {
    HTREEITEM item = pending.back();
    pending.pop_back();
    // Missing siblings and children are pushed as null handles, and the root of an empty tree is
    // null too; they are dropped here.
    if (!item) continue;
    std::wstring text(512, L'\0');
    TVITEMW data{};
    data.mask = TVIF_TEXT | TVIF_PARAM;
    data.hItem = item;
    data.pszText = text.data();
    data.cchTextMax = static_cast<int>(text.size());
    SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
    if (static_cast<NodeKind>(data.lParam) == node.kind && Utf8(text.c_str()) == node.text) {
      TreeView_SelectItem(tree_, item);
      TreeView_EnsureVisible(tree_, item);
      return true;
    }
    // The child is pushed last and so taken first: for a root with children A and B, where A has a
    // child A1, the order is root, A, A1, B.
    pending.push_back(TreeView_GetNextSibling(tree_, item));
    pending.push_back(TreeView_GetChild(tree_, item));
  }
  return false;
}

// A value returned here is a valid index into ListRows(), and Shown() is set; the callers use both
// without testing again. While a command runs there is no selected row, because the work may be
// changing the rows, and a position past the end of the core's rows is refused as well.
std::optional<int> TMainWindow::SelectedRow() const {
  if (Busy() || !console_.Shown()) return std::nullopt;
  const int row = SelectedListRow(list_);
  if (row < 0 || static_cast<std::size_t>(row) >= console_.ListRows().size()) return std::nullopt;
  return row;
}

// Opening a node does not go through Run, so the busy test and the refresh that follow a command
// have to be done here.
void TMainWindow::OpenSelectedNode() {
  const std::optional<NodeRef> node = SelectedNode();
  if (!node || Busy()) return;
  console_.fnOpenNode(*node);
  RefreshViews();
}

// The pointer position comes in screen coordinates, which TrackPopupMenu needs too. For the
// keyboard it is replaced by the lower left corner of the selected label, or by the tree's upper
// left corner when nothing is selected.
void TMainWindow::ShowTreeMenu(POINT at, bool from_keyboard) {
  if (Busy()) return;
  if (from_keyboard) {
    RECT item{};
    if (HTREEITEM selected = TreeView_GetSelection(tree_)) TreeView_GetItemRect(tree_, selected, &item, TRUE);
    at = {item.left, item.bottom};
    ClientToScreen(tree_, &at);
  } else {
    // The menu acts on the node under the pointer.
    TVHITTESTINFO hit{};
    hit.pt = at;
    ScreenToClient(tree_, &hit.pt);
    // A click beside the nodes leaves the selection alone, and the menu then acts on the node
    // already selected.
    if (HTREEITEM under = TreeView_HitTest(tree_, &hit)) TreeView_SelectItem(tree_, under);
  }
  // Asked only after the selection has moved, so that the menu's shape fits the node it will act
  // on.
  const TreeMenu shape = console_.fnTreeMenu(SelectedNode());
  HMENU loaded = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_TREE_MENU));
  HMENU menu = GetSubMenu(loaded, 0);
  // An entry that does not apply to the node is removed from the menu; one that applies but cannot
  // be used now stays, greyed.
  const auto keep = [menu](int command, bool shown, bool enabled) {
    if (!shown) {
      DeleteMenu(menu, static_cast<UINT>(command), MF_BYCOMMAND);
      return;
    }
    EnableMenuItem(menu, static_cast<UINT>(command), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
  };
  keep(ID_ADD_USER, shape.add_user, true);
  keep(ID_ADD_GROUP, shape.add_group, true);
  keep(ID_CONSOLIDATE, shape.consolidate_shown, shape.consolidate_enabled);
  if (shape.delete_shown) {
    // ModifyMenuW replaces the entry's state along with its text, so the caption has to be set
    // before keep greys or enables the entry.
    ModifyMenuW(menu, ID_DELETE_OBJECT, MF_BYCOMMAND | MF_STRING, ID_DELETE_OBJECT, Wide(shape.delete_caption).c_str());
  }
  keep(ID_DELETE_OBJECT, shape.delete_shown, shape.delete_enabled);
  // Returns once the menu is closed. The choice is not returned but posted to the window as
  // WM_COMMAND, like one from the main menu.
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, window_, nullptr);
  // Destroys the loaded menu together with its submenu, so the popup needs no call of its own.
  DestroyMenu(loaded);
}

void TMainWindow::ShowListMenu(POINT at, bool from_keyboard) {
  if (Busy() || !console_.Shown()) return;
  if (from_keyboard) {
    RECT item{};
    const int row = SelectedListRow(list_);
    if (row >= 0) ListView_GetItemRect(list_, row, &item, LVIR_LABEL);
    at = {item.left, item.bottom};
    ClientToScreen(list_, &at);
  }
  const CommandStates states = fnCommandStates(console_, Busy(), SelectedRow().has_value());
  HMENU loaded = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_LIST_MENU));
  HMENU menu = GetSubMenu(loaded, 0);
  const auto enable = [menu](int command, bool enabled) {
    EnableMenuItem(menu, static_cast<UINT>(command), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
  };
  enable(ID_ADD_DRIVE, states.add_drive);
  for (int command : {ID_EDIT_DRIVE, ID_DELETE_DRIVE, ID_COPY_PATH, ID_OPEN_PATH}) enable(command, states.row_commands);
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, window_, nullptr);
  DestroyMenu(loaded);
}

void TMainWindow::DeleteSelectedObject() {
  const std::optional<NodeRef> node = SelectedNode();
  if (!node || Busy()) return;
  const std::optional<Question> question = console_.fnAskDeleteObject(*node);
  if (!question) {
    RefreshViews();  // a node of this run only: gone without asking
    return;
  }
  if (!AskYesNo(window_, *question)) return;
  // The node is copied into the work because the local one is gone once this method returns.
  Run([this, node = *node] { console_.fnDeleteObject(node); });
}

void TMainWindow::DeleteSelectedDrive() {
  const std::optional<int> row = SelectedRow();
  if (!row || Busy()) return;
  if (!AskYesNo(window_, TConsole::fnDeleteDriveQuestion())) return;
  // The id is copied out of the row before the command starts; the work must not depend on a row
  // index, which a refresh or a sort can give to another drive.
  const std::string id = console_.ListRows()[static_cast<std::size_t>(*row)].cells[static_cast<int>(DriveColumn::kId)];
  Run([this, id] { console_.fnDeleteDrive(id); });
}

void TMainWindow::CopyDrivePath() {
  const std::optional<int> row = SelectedRow();
  if (!row) return;
  CopyText(window_, console_.ListRows()[static_cast<std::size_t>(*row)].cells[static_cast<int>(DriveColumn::kPath)]);
}

void TMainWindow::OpenDrivePath() {
  const std::optional<int> row = SelectedRow();
  if (!row) return;
  OpenInExplorer(window_, console_.ListRows()[static_cast<std::size_t>(*row)].cells[static_cast<int>(DriveColumn::kPath)]);
}

// OK brings a synchronization even when the server's name has not changed; Cancel brings none. The
// status bar is refreshed in both cases.
void TMainWindow::ShowPreferences() {
  // A new server: show what it holds, so the view and the commands speak of the same one.
  if (ShowPreferencesDialog(window_, settings_)) fnSynchronize();
  RefreshStatusBar();
}

void TMainWindow::AddFromDirectory(NodeKind kind) {
  if (!console_.bServerConnected()) return ShowRefusal(window_, fnNotConnectedRefusal());
  const std::optional<std::string> name =
      ShowPickerDialog(window_, kind == NodeKind::kUser ? DirectoryClass::User : DirectoryClass::Group,
                       fnListMachineDirectory);
  if (!name) return;
  if (const std::optional<std::string> refusal = console_.fnAddObject(kind, *name)) {
    MessageBoxW(window_, Wide(*refusal).c_str(), L"", MB_OK | MB_ICONERROR);
    return;
  }
  RefreshViews();
  // Has to follow RefreshViews: SelectNode searches the items of the tree, and the new node must
  // be among them.
  SelectNode({kind, *name});
}

// The shown node is copied at the start, so the form opens for the node the command was given on,
// whatever is shown when the answer arrives. A group's form opens at once; a user's waits for a
// command that fetches its drive list.
void TMainWindow::AddDrive() {
  if (!console_.Shown()) return;
  const NodeRef node = *console_.Shown();
  if (node.kind != NodeKind::kUser) return OpenDriveForm(node, "", std::nullopt);
  // A user's letters may be given through its groups too: its drive list names them.
  auto answer = std::make_shared<std::string>();
  // The work fills the string and the follow-up reads it. Both lambdas share ownership, so it
  // outlives this method, which returns before the answer is there.
  Run([this, node, answer] { *answer = console_.fnUserDriveAnswer(node.text); },
      [this, node, answer] { OpenDriveForm(node, *answer, std::nullopt); });
}

void TMainWindow::EditSelectedDrive() {
  const std::optional<int> row = SelectedRow();
  if (!row) return;
  // Shown() has a value here, since SelectedRow gives a row only when it does.
  const NodeRef node = *console_.Shown();
  const std::int64_t id = console_.ListRows()[static_cast<std::size_t>(*row)].id;
  if (node.kind != NodeKind::kUser) return OpenDriveForm(node, "", id);
  auto answer = std::make_shared<std::string>();
  Run([this, node, answer] { *answer = console_.fnUserDriveAnswer(node.text); },
      [this, node, answer, id] { OpenDriveForm(node, *answer, id); });
}

// The last step of both adding and editing: without editing_id the result is added, with it that
// drive is changed. The answer is empty for a group. No form opens when the core gives no plan,
// and cancelling the form changes nothing. As the follow-up of a user's query it starts a second
// command, which Run takes only if the first no longer counts as running.
void TMainWindow::OpenDriveForm(const NodeRef& node, const std::string& user_answer,
                                std::optional<std::int64_t> editing_id) {
  std::optional<DriveFormPlan> plan = fnDriveFormPlan(console_, node, user_answer, editing_id);
  if (!plan) return;
  const std::optional<NewAssignment> assignment = ShowDriveDialog(window_, std::move(plan->conflict), plan->prefill);
  if (!assignment) return;
  if (editing_id) {
    Run([this, id = *editing_id, assignment = *assignment] { console_.fnEditDrive(id, assignment); });
  } else {
    Run([this, assignment = *assignment] { console_.fnAddDrive(assignment); });
  }
}

void TMainWindow::ShowEffectiveDrives() {
  const std::optional<NodeRef> node = SelectedNode();
  if (!node || node->kind != NodeKind::kUser) return;
  // Empty until the work stores a result. The outer level is shared between the two lambdas, the
  // inner one tells whether there are drives to show, hence the double dereference below.
  auto drives = std::make_shared<std::optional<EffectiveDrives>>();
  Run([this, user = node->text, drives] { *drives = console_.fnEffectiveDrives(user); },
      [this, drives] {
        if (*drives) ShowEffectiveDrivesDialog(window_, **drives);
      });
}

void TMainWindow::ShowLogonResults() {
  // Starts as false, so work that ends without setting it opens no dialog.
  auto loaded = std::make_shared<bool>(false);
  Run([this, loaded] { *loaded = console_.fnLoadLogonResults(); },
      [this, loaded] {
        if (!*loaded) return;
        const std::optional<std::string> user = ShowLogonResultsDialog(window_, console_.LogonResults());
        if (!user) return;
        // Opening comes first, then the refresh, then the selection, because SelectNode can only
        // find a user that the tree already shows.
        console_.fnOpenLogonUser(*user);
        RefreshViews();
        SelectNode({NodeKind::kUser, *user});
      });
}

void TMainWindow::ClearDatabase() {
  TDatabaseCommands commands = DatabaseCommands(console_, settings_);
  if (const std::optional<Refusal> refusal = commands.fnRefusal()) return ShowRefusal(window_, *refusal);
  if (!AskYesNo(window_, TDatabaseCommands::fnClearQuestion())) return;
  // The lambda owns a copy of the commands, and mutable lets it call methods that change that
  // copy.
  Run([commands]() mutable { commands.fnClear(); });
}

void TMainWindow::ExportDatabase() {
  TDatabaseCommands commands = DatabaseCommands(console_, settings_);
  if (const std::optional<Refusal> refusal = commands.fnRefusal()) return ShowRefusal(window_, *refusal);
  const std::optional<std::string> path = ChooseSaveFile(
      window_, {kExportDialogTitle, kDatabaseFilterName, kDatabaseFilterPattern, kDatabaseFileName, kExportPasswordNote});
  if (!path) return;
  // Tested only once a file has been chosen, and before the export is called with its path.
  if (const std::optional<Refusal> empty = commands.fnExportRefusal()) return ShowRefusal(window_, *empty);
  try {
    // Runs without Run, on the calling thread, so a file error can be caught and shown here. Other
    // exceptions pass on to the caller.
    commands.fnExport(*path);
  } catch (const EInOutError& error) {
    return ShowError(window_, error);
  }
  RefreshViews();
}

void TMainWindow::ImportDatabase() {
  TDatabaseCommands commands = DatabaseCommands(console_, settings_);
  if (const std::optional<Refusal> refusal = commands.fnRefusal()) return ShowRefusal(window_, *refusal);
  const std::optional<std::string> path =
      ChooseOpenFile(window_, {kImportDialogTitle, kDatabaseFilterName, kDatabaseFilterPattern, kDatabaseFileName, ""});
  if (!path) return;
  ImportPlan plan;
  try {
    // The file is read before the question, which is built from the plan, and before Run, so a
    // file that cannot be read ends here with a message and no command started. Only the import
    // itself runs as a command.
    plan = TDatabaseCommands::fnReadImport(*path);
  } catch (const EInOutError& error) {
    return ShowError(window_, error);
  }
  if (!AskYesNo(window_, commands.fnImportQuestion(plan))) return;
  Run([commands, plan = std::move(plan)]() mutable { commands.fnImport(plan); });
}

void TMainWindow::SaveClientApplication() {
  const std::optional<std::string> path =
      ChooseSaveFile(window_, {kClientDialogTitle, kClientFilterName, kClientFilterPattern, kClientFileName, ""});
  if (!path) return;
  fnSaveClientApplication(console_, *path);
  RefreshViews();
}

}  // namespace tessary::win
