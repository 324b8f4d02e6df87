#pragma once
// The console's main window: menus, toolbars, info panel, the tree of users and groups, the
// assignment list, the message list, the loading panel and the status bar, all drawn from the core.
//
// Commands that talk to the server run off the window thread (fnRunCommand): the window keeps
// repainting and shows its loading panel, whose Cancel button (or Esc) ends the request at once.
// Meanwhile only the commands that leave the core alone stay usable: help, About, Preferences and
// Exit. Every command is one QAction, created and connected in one place and shared by the menu
// bar, the toolbars and the pop-up menus; actions, toolbar buttons and views carry object names the
// tests find them by: "mnuAddUser", "btnSynchronize", "tvUsersGroups", "lvMensajes", ...

#include <QFutureWatcher>
#include <QThreadPool>
#include <QMainWindow>

#include <array>
#include <functional>
#include <optional>

#include "console/core/console.h"
#include "console/qt/console_icons.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QTreeView;

namespace tessary {

class TConsoleSettings;
class TDriveListModel;
class TLoadingPanel;
class TMessageListModel;
class TUserTreeModel;

// The window's commands, one QAction each.
enum class Command {
  kAddUser, kAddGroup, kSynchronize, kExit,
  kAddDrive, kEditDrive, kDeleteDrive, kCopyDrivePath, kOpenDrivePath,
  kPreferences, kGetClientApp,
  kExportDatabase, kImportDatabase, kClearDatabase,
  kContents, kWebsite, kAbout, kDeployGpo,
  kDeleteObject, kConsolidate,
  kLogonResults,
  kCount
};

class TfrmMain : public QMainWindow {
  Q_OBJECT

 public:
  TfrmMain(TConsole& console, TConsoleSettings& settings, QWidget* parent = nullptr);
  ~TfrmMain() override;

  TConsole& Console() { return console_; }
  TConsoleSettings& Settings() { return settings_; }
  TLoadingPanel& LoadingPanel() { return *loading_panel_; }

  // Runs `work`, a core command, on another thread with the loading panel shown and the commands
  // that use the core disabled; redraws the window from the core when it has ended. Returns false
  // (and runs nothing) while another command runs.
  bool fnRunCommand(std::function<void()> work);
  bool Busy() const { return busy_; }
  // Ends the running command's request at once; the command reports it cancelled.
  void fnCancelCommand();
  QAction* Action(Command command) const { return actions_[static_cast<std::size_t>(command)]; }
  // Redraws tree, list, info panel, messages, status bar and command states from the core.
  void fnRefreshViews();

  // The full synchronisation of "Synchronize with server".
  void fnSynchronize();
  // The node selected in the tree, if any.
  std::optional<NodeRef> SelectedNode() const;
  // Selects (and scrolls to) the node of that kind and text; false when the tree does not show it.
  bool fnSelectNode(const NodeRef& node);

 signals:
  // A command run by fnRunCommand has ended and the window shows its outcome.
  void commandFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Creates every command's action and connects it to its handler.
  void CreateActions();
  void CreateMenus();
  void CreateToolbars();
  QWidget* CreateInfoPanel();
  void CreateViews();
  void CreateShortcuts();

  void RefreshTree();
  void RefreshList();
  void RefreshMessages();
  void RefreshInfoPanel();
  void RefreshStatusBar();
  void UpdateCommands();

  void OpenSelectedNode();
  void ShowTreeMenu(const QPoint& position);
  void DeleteSelectedObject();
  void DeleteSelectedDrive();
  void CopyDrivePath();
  void OpenDrivePath();
  void ShowPreferences();
  void ShowAbout();
  std::optional<int> SelectedListRow() const;
  // ---- The directory pickers, the assignment dialog and the effective drives
  // (main_window_drives.cpp).
  // fnRunCommand, then `then` on the window thread once the window shows the command's outcome.
  void RunThen(std::function<void()> work, std::function<void()> then);
  void AddFromDirectory(NodeKind kind);
  void AddDrive();
  void EditSelectedDrive();
  // The assignment dialog for `node`; `user_answer` is the user's drive list (for the letter
  // warnings), `editing_id` the assignment to change (none: a new one).
  void OpenDriveForm(const NodeRef& node, const std::string& user_answer, std::optional<std::int64_t> editing_id);
  void ShowEffectiveDrives();
  // Reads the logon results anew and shows them; a row opened there opens its user here.
  void ShowLogonResults();
  // ---- Clear, export and import, the client application and the help (main_window_database.cpp).
  void ClearDatabase();
  void ExportDatabase();
  void ImportDatabase();
  void SaveClientApplication();
  void ShowHelpContents();
  void ShowDeployHelp();

  TConsole& console_;
  TConsoleSettings& settings_;
  bool busy_ = false;
  QThreadPool worker_;  // one thread: commands run one at a time, and their memory stays in one place
  QFutureWatcher<void> running_;
  unsigned long long shown_tree_revision_ = ~0ULL;

  QTreeView* tvUsersGroups_ = nullptr;
  TUserTreeModel* tree_model_ = nullptr;
  QLineEdit* txtSearch_ = nullptr;
  QTreeView* lvNetworkDrives_ = nullptr;
  TDriveListModel* list_model_ = nullptr;
  QTreeView* lvMensajes_ = nullptr;
  TMessageListModel* messages_model_ = nullptr;
  QLabel* iInfoPic_ = nullptr;
  QLabel* lblInfoCategoria_ = nullptr;
  QLabel* lblInfoDesc01_ = nullptr;
  QLabel* lblInfoDesc02_ = nullptr;
  QLabel* lblInfoDesc03_ = nullptr;
  QLabel* lblStatusServer_ = nullptr;
  TLoadingPanel* loading_panel_ = nullptr;
  QMenu* tree_menu_ = nullptr;
  QMenu* list_menu_ = nullptr;
  std::array<QAction*, static_cast<std::size_t>(Command::kCount)> actions_{};
  QList<QWidget*> command_widgets_;  // the views, disabled while a command runs
};

}  // namespace tessary
