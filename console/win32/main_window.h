#pragma once
// The console's main window in plain Win32: menu, toolbar, info panel, the tree of users and
// groups with its search box, the assignment list, the message list, the loading panel and the
// status bar, all drawn from the core (TConsole).
//
// Commands that talk to the server run off the window thread (TCommandRunner): the window keeps
// repainting, shows its loading panel and takes no other command until the request has ended;
// the panel's Cancel button (or Esc) ends the request at once. The help stays usable meanwhile.
// Every control has the identifier resource.h gives it, so the tests find and drive it.

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/core/console.h"
#include "console/core/pane_layout.h"
#include "console/win32/command_runner.h"

namespace tessary {

class TConsoleSettings;

namespace win {

// Posted when a command run off the window thread has ended.
inline constexpr UINT kCommandDoneMessage = WM_APP + 1;
// Sent to the window: 1 while a command runs, else 0 (for the tests).
inline constexpr UINT kBusyQueryMessage = WM_APP + 2;
inline constexpr const wchar_t* kMainWindowClass = L"TessaryManagerMain";
// The panes' least sizes and the thickness of the borders a person drags between them, at 96 DPI.
inline constexpr int kMinTreeWidth = 100;
inline constexpr int kMinListWidth = 150;
inline constexpr int kMinViewsHeight = 80;  // the search box, the tree and the list
inline constexpr int kMinMessagesHeight = 40;
inline constexpr int kPaneBorder = 4;

class TMainWindow {
 public:
  TMainWindow(TConsole& console, TConsoleSettings& settings);
  ~TMainWindow();
  TMainWindow(const TMainWindow&) = delete;
  TMainWindow& operator=(const TMainWindow&) = delete;

  // Creates the window (hidden); false when it cannot be made.
  bool fnCreate();
  HWND Handle() const { return window_; }
  // The accelerators and the keyboard moves between controls; true when `message` was used.
  bool fnTranslate(MSG& message);

  // The full synchronisation of "Synchronize with server".
  void fnSynchronize();
  bool Busy() const { return runner_ && runner_->Busy(); }
  // Ends the running command's request at once; the command reports it cancelled.
  void fnCancelCommand();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);

  void CreateControls();
  void CreateToolbar();
  void ApplyDpi(UINT dpi);
  void Layout();
  // The area the tree, the list and the messages share, and their measures at this DPI.
  PaneBox ViewsArea() const;
  PaneMetrics PaneMeasures() const;
  // A press, move or release of the left button over the window's own client area (the borders
  // between the panes); true when it moved or ended a border.
  bool OnPaneMouse(UINT message, PanePoint point);
  void OnCommand(int id);
  LRESULT OnNotify(const NMHDR& header);

  // ---- Drawing from the core.
  void RefreshViews();
  void RefreshTree();
  void RefreshList();
  void RefreshInfoPanel();
  void RefreshMessages();
  void RefreshStatusBar();
  void UpdateCommands();

  // ---- Running commands (main_window_commands.cpp).
  // Runs `work` on the runner with the loading panel shown; `then` on the window thread once the
  // window shows the outcome. False (and nothing run) while another command runs.
  bool Run(std::function<void()> work, std::function<void()> then = nullptr);
  void OnCommandDone();
  std::optional<NodeRef> SelectedNode() const;
  bool SelectNode(const NodeRef& node);
  std::optional<int> SelectedRow() const;
  void OpenSelectedNode();
  void ShowTreeMenu(POINT at, bool from_keyboard);
  void ShowListMenu(POINT at, bool from_keyboard);
  void DeleteSelectedObject();
  void DeleteSelectedDrive();
  void CopyDrivePath();
  void OpenDrivePath();
  void ShowPreferences();
  void AddFromDirectory(NodeKind kind);
  void AddDrive();
  void EditSelectedDrive();
  void OpenDriveForm(const NodeRef& node, const std::string& user_answer, std::optional<std::int64_t> editing_id);
  void ShowEffectiveDrives();
  // Reads the logon results anew and shows them; a row opened there opens its user here.
  void ShowLogonResults();
  void ClearDatabase();
  void ExportDatabase();
  void ImportDatabase();
  void SaveClientApplication();

  TConsole& console_;
  TConsoleSettings& settings_;
  HWND window_ = nullptr;
  std::unique_ptr<TCommandRunner> runner_;
  HACCEL accelerators_ = nullptr;
  UINT dpi_ = 96;
  PaneSizes panes_;       // as the person left them (or the defaults), at dpi_
  PaneLayout shown_panes_;
  PaneBorder dragging_ = PaneBorder::kNone;
  PanePoint drag_from_;
  PaneSizes drag_start_;
  HFONT font_ = nullptr;
  HFONT bold_font_ = nullptr;
  HFONT loading_fonts_[2] = {};  // the loading panel's: "Loading..." and "Please wait"
  HIMAGELIST small_images_ = nullptr;  // tree, list and messages: 16 px at 96 DPI
  HIMAGELIST toolbar_images_ = nullptr;
  HICON info_icons_[3] = {};           // default, user, group

  HWND toolbar_ = nullptr;
  HWND info_picture_ = nullptr;
  HWND info_labels_[4] = {};  // category, desc01 (bold), desc02, desc03
  HWND search_ = nullptr;
  HWND tree_ = nullptr;
  HWND list_ = nullptr;
  HWND messages_ = nullptr;
  HWND status_ = nullptr;
  HWND loading_ = nullptr;
  HWND cancel_ = nullptr;  // on the loading panel
  std::wstring deploy_caption_;  // the deploy button's caption, which the toolbar keeps a pointer to

  unsigned long long shown_tree_revision_ = ~0ULL;
  std::string shown_search_;
  std::size_t shown_messages_ = 0;
};

}  // namespace win
}  // namespace tessary
