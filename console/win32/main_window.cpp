/*
 * Builds the console's main window, scales it to the monitor's DPI and fills its controls from the
 * state held by the core's TConsole. WindowProc finds the object through the window's user data,
 * and OnMessage passes each message on to layout, border dragging, refreshing or commands.
 * Creation has a fixed order: the controls must exist before ApplyDpi gives them fonts, pictures
 * and columns, and only then can Layout and RefreshViews work on them. The tree and the message
 * list remember what they last showed, so a refresh can skip or append instead of rebuilding.
 * Whether a command is running decides, in UpdateCommands, which controls are usable and whether
 * the loading panel covers the views.
 */
#include "console/win32/main_window.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "console/core/console_settings.h"
#include "console/core/window_rules.h"
#include "console/win32/resource.h"
#include "console/win32/win_ui.h"

namespace tessary::win {
namespace {

// Window class of the loading panel; RegisterClasses ties it to LoadingProc and CreateControls
// makes the one instance.
constexpr const wchar_t* kLoadingClass = L"TessaryLoadingPanel";
// The small image list's pictures, in this order.
enum SmallImage { kFolderImage, kUserImage, kGroupImage, kDriveImage, kDuplicateImage, kSuccessImage,
                  kWarningImage, kErrorImage };
// Height of the info panel at 96 DPI. WM_PAINT, ViewsArea and Layout all scale this same value, so
// the painted background, the labels and the top of the views stay aligned.
constexpr int kInfoHeight = 61;

// Loads a private copy of an icon from the program's resources. The caller owns the handle and
// must release it with DestroyIcon, as ApplyDpi does once an image list has copied the picture.
HICON AppIcon(int id, int size) {
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0));
}

// Loads one of the system's own icons. LR_SHARED leaves the handle with the system, so callers
// must not destroy it, unlike the handles from AppIcon.
HICON SystemIcon(LPCWSTR id, int size) {
  return static_cast<HICON>(LoadImageW(nullptr, id, IMAGE_ICON, size, size, LR_SHARED));
}

int EntryImage(EntryKind kind) {
  switch (kind) {
    case EntryKind::kSuccess: return kSuccessImage;
    case EntryKind::kWarning: return kWarningImage;
    case EntryKind::kError: return kErrorImage;
  }
  // Reached only by a value outside the three enumerators, which then gets the error picture.
  return kErrorImage;
}

// The loading panel: a dark box with "Loading..." over "Please wait" and a Cancel button, centred on
// the window. Its button's command goes to the window.
LRESULT CALLBACK LoadingProc(HWND panel, UINT message, WPARAM wparam, LPARAM lparam) {
  // The Cancel button is a child of the panel, so its WM_COMMAND arrives here first. Passing it on
  // unchanged lets OnMessage handle it like a command from one of the window's own controls.
  if (message == WM_COMMAND) return SendMessageW(GetParent(panel), message, wparam, lparam);
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(panel, &paint);
    RECT area;
    GetClientRect(panel, &area);
    HBRUSH fill = CreateSolidBrush(RGB(64, 64, 64));
    FillRect(dc, &area, fill);
    DeleteObject(fill);
    FrameRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    // ApplyDpi stores the address of loading_fonts_ in the panel's user data: entry 0 is the
    // heading font, entry 1 the normal one. Until that has happened the pointer is null and the
    // stock GUI font serves for both lines.
    const auto* fonts = reinterpret_cast<const HFONT*>(GetWindowLongPtrW(panel, GWLP_USERDATA));
    RECT upper = area;
    // The heading sits at the bottom of the top two fifths and the second line at the top of the
    // next fifth, so the two meet at one edge. In a panel 101 pixels high the bands end at 40 and
    // 60, which leaves the rest for the Cancel button that Layout puts at 67.
    upper.bottom = area.top + (area.bottom - area.top) * 2 / 5;
    RECT lower = area;
    lower.top = upper.bottom;
    lower.bottom = area.top + (area.bottom - area.top) * 3 / 5;
    const std::wstring loading = ResourceString(IDS_LOADING);
    const std::wstring wait = ResourceString(IDS_PLEASE_WAIT);
    HGDIOBJ old = SelectObject(dc, fonts ? fonts[0] : GetStockObject(DEFAULT_GUI_FONT));
    DrawTextW(dc, loading.c_str(), -1, &upper, DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
    if (fonts) SelectObject(dc, fonts[1]);
    DrawTextW(dc, wait.c_str(), -1, &lower, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    // The old font goes back in before EndPaint so that neither panel font stays selected in the
    // device context; ApplyDpi deletes these fonts when it replaces them.
    SelectObject(dc, old);
    EndPaint(panel, &paint);
    return 0;
  }
  return DefWindowProcW(panel, message, wparam, lparam);
}

// Down in the search box goes to the tree.
LRESULT CALLBACK SearchProc(HWND edit, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR tree) {
  // The tree's handle arrives as the subclass's reference data, set in CreateControls. Returning 0
  // keeps the key from the edit control; all other messages take the normal path.
  if (message == WM_KEYDOWN && wparam == VK_DOWN) {
    SetFocus(reinterpret_cast<HWND>(tree));
    return 0;
  }
  return DefSubclassProc(edit, message, wparam, lparam);
}

// The main window's class and the loading panel's, once per process.
bool RegisterClasses(WNDPROC main_procedure) {
  // The procedure comes in as a parameter because TMainWindow::WindowProc is private and cannot be
  // named from here. The flag turns true only when both classes are registered, and later calls
  // then return at once.
  static bool registered = false;
  if (registered) return true;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW main{};
  main.cbSize = sizeof(main);
  main.lpfnWndProc = main_procedure;
  main.hInstance = instance;
  main.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A system colour used as a class brush is given as its index plus one.
  main.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  main.hIcon = AppIcon(IDI_APP, GetSystemMetrics(SM_CXICON));
  main.hIconSm = AppIcon(IDI_APP, GetSystemMetrics(SM_CXSMICON));
  main.lpszMenuName = MAKEINTRESOURCEW(IDR_MAIN_MENU);
  main.lpszClassName = kMainWindowClass;
  // This class has no background brush, so nothing is erased beforehand; LoadingProc fills the
  // whole panel itself in WM_PAINT.
  WNDCLASSEXW loading{};
  loading.cbSize = sizeof(loading);
  loading.lpfnWndProc = LoadingProc;
  loading.hInstance = instance;
  loading.hCursor = LoadCursorW(nullptr, IDC_WAIT);
  loading.lpszClassName = kLoadingClass;
  registered = RegisterClassExW(&main) != 0 && RegisterClassExW(&loading) != 0;
  return registered;
}

}  // namespace

TMainWindow::TMainWindow(TConsole& console, TConsoleSettings& settings) : console_(console), settings_(settings) {}

// Cancels and then waits, so that no command is still working with the console while the members
// go away. runner_ is null when WM_CREATE never ran. The window is destroyed before the fonts and
// icons because its controls still use them. loading_fonts_[1] is missing from the list on
// purpose: it is the same handle as font_, and deleting it again would free one font twice.
TMainWindow::~TMainWindow() {
  fnCancelCommand();
  if (runner_) runner_->Wait();
  if (window_) DestroyWindow(window_);
  for (HFONT font : {font_, bold_font_, loading_fonts_[0]}) {
    if (font) DeleteObject(font);
  }
  for (HICON icon : info_icons_) {
    if (icon) DestroyIcon(icon);
  }
  if (small_images_) ImageList_Destroy(small_images_);
  if (toolbar_images_) ImageList_Destroy(toolbar_images_);
  if (accelerators_) DestroyAcceleratorTable(accelerators_);
}

bool TMainWindow::fnCreate() {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_TAB_CLASSES |
                                                      ICC_LINK_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  if (!RegisterClasses(WindowProc)) return false;
  accelerators_ = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_ACCELERATORS));
  // Passing `this` lets WindowProc attach the object during WM_NCCREATE. WM_CREATE has therefore
  // already run, with all controls made and dpi_ known, by the time this call returns, which is
  // why the scaled size can only be set afterwards.
  window_ = CreateWindowExW(WS_EX_CONTROLPARENT, kMainWindowClass, Wide(kMainCaption).c_str(),
                            WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, kMainWindowWidth,
                            kMainWindowHeight, nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (!window_) return false;
  // The size at this monitor's DPI, centred on its work area.
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int width = Scale(kMainWindowWidth, dpi_);
  const int height = Scale(kMainWindowHeight, dpi_);
  // The lower limit of 0 keeps the top left corner inside the work area when the window is larger
  // than it. With a work area 1920 wide and a window 900 wide, the left edge lands 510 from the
  // area's left.
  SetWindowPos(window_, nullptr, work.left + std::max(0L, (work.right - work.left - width) / 2),
               work.top + std::max(0L, (work.bottom - work.top - height) / 2), width, height, SWP_NOZORDER);
  RefreshViews();
  return true;
}

LRESULT CALLBACK TMainWindow::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<TMainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    // window_ is set here because CreateWindowExW has not returned yet, while the handling of
    // WM_CREATE already needs the handle for the runner and the child controls.
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TMainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Some messages, such as WM_GETMINMAXINFO, arrive before WM_NCCREATE, when no object is attached
  // yet. They get the default handling.
  if (!self) return DefWindowProcW(window, message, wparam, lparam);
  return self->OnMessage(message, wparam, lparam);
}

LRESULT TMainWindow::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      runner_ = std::make_unique<TCommandRunner>(window_, kCommandDoneMessage);
      dpi_ = WindowDpi(window_);
      // The default pane sizes are put in pixels at dpi_ first, because ApplyDpi treats panes_ as
      // measured at the current dpi_. Passing that same DPI on to it then leaves them unchanged.
      panes_ = {Scale(kTreeWidth, dpi_), Scale(kMessagesHeight, dpi_)};
      CreateControls();
      ApplyDpi(dpi_);
      return 0;
    case WM_SIZE:
      // The toolbar and the status bar resize themselves first, since Layout measures both to find
      // the area left for the views.
      SendMessageW(toolbar_, TB_AUTOSIZE, 0, 0);
      SendMessageW(status_, WM_SIZE, 0, 0);
      Layout();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      limits->ptMinTrackSize = {Scale(480, dpi_), Scale(320, dpi_)};
      return 0;
    }
    case 0x02E0: {  // WM_DPICHANGED: the window moved to a monitor of another DPI
      // The new DPI is applied before the window takes the suggested rectangle, so the WM_SIZE
      // that follows lays the controls out with the new scale.
      ApplyDpi(HIWORD(wparam));
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SETTINGCHANGE:
    case WM_THEMECHANGED:
      ApplyDpi(dpi_);  // the system's fonts may have changed
      return 0;
    case WM_SETCURSOR: {
      // Over a border between the panes (or while one is dragged) the pointer shows which way it moves.
      if (reinterpret_cast<HWND>(wparam) != window_ || LOWORD(lparam) != HTCLIENT) break;
      POINT at;
      GetCursorPos(&at);
      ScreenToClient(window_, &at);
      const PaneBorder border =
          dragging_ != PaneBorder::kNone ? dragging_ : fnPaneBorderAt(shown_panes_, {at.x, at.y});
      if (border == PaneBorder::kNone) break;
      SetCursor(LoadCursorW(nullptr, border == PaneBorder::kTree ? IDC_SIZEWE : IDC_SIZENS));
      return TRUE;
    }
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      // Mouse messages reach the window itself only where no child control lies, or while it holds
      // the capture. Those that belong to no border go on to the default handling.
      if (OnPaneMouse(message, {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)})) return 0;
      break;
    case WM_CAPTURECHANGED:
      // This is the one place where a drag ends, whether OnPaneMouse released the capture on
      // button up or another window took it. The panes keep the size of the last move.
      dragging_ = PaneBorder::kNone;
      return 0;
    case WM_CTLCOLORSTATIC: {
      // The info panel's labels stand on the window's colour, as the panel does.
      const auto control = reinterpret_cast<HWND>(lparam);
      if (control == info_picture_ || std::find(std::begin(info_labels_), std::end(info_labels_), control) !=
                                          std::end(info_labels_)) {
        SetBkColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_WINDOW));
        SetTextColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      }
      break;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window_, &paint);
      // The info panel's background, between the toolbar and the views.
      RECT toolbar;
      GetWindowRect(toolbar_, &toolbar);
      RECT panel;
      GetClientRect(window_, &panel);
      // The toolbar stands at the top of the client area, so its height is also the panel's top in
      // client coordinates. WS_CLIPCHILDREN keeps this fill from painting over the picture and the
      // labels.
      panel.top = toolbar.bottom - toolbar.top;
      panel.bottom = panel.top + Scale(kInfoHeight, dpi_);
      FillRect(dc, &panel, GetSysColorBrush(COLOR_WINDOW));
      RECT rule = panel;
      rule.bottom = rule.top + 2;
      DrawEdge(dc, &rule, EDGE_ETCHED, BF_TOP);
      EndPaint(window_, &paint);
      return 0;
    }
    case WM_COMMAND:
      if (lparam && HIWORD(wparam) == EN_CHANGE && LOWORD(wparam) == IDC_SEARCH) {
        RefreshTree();
        return 0;
      }
      // Menu items and accelerators come with a zero lparam and always pass. Notifications from
      // controls pass only with an id from ID_ADD_USER upwards, or as IDOK or IDCANCEL, which
      // IsDialogMessageW produces for Enter and Esc.
      if (!lparam || LOWORD(wparam) >= ID_ADD_USER || LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
        OnCommand(LOWORD(wparam));
      }
      return 0;
    case WM_NOTIFY:
      return OnNotify(*reinterpret_cast<const NMHDR*>(lparam));
    case WM_CONTEXTMENU: {
      const auto source = reinterpret_cast<HWND>(wparam);
      const POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      // Windows reports -1, -1 when the menu was asked for with the keyboard, so there is no
      // pointer position to open it at.
      const bool keyboard = at.x == -1 && at.y == -1;
      if (source == tree_) ShowTreeMenu(at, keyboard);
      if (source == list_) ShowListMenu(at, keyboard);
      return 0;
    }
    case kCommandDoneMessage:
      OnCommandDone();
      return 0;
    case kBusyQueryMessage:
      return Busy() ? 1 : 0;
    case WM_CLOSE:
      // The running command ends at once once its request is cancelled; the core must not outlive it.
      fnCancelCommand();
      runner_->Wait();
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      // Clearing the handle makes fnTranslate refuse further messages and keeps the destructor
      // from destroying the window a second time.
      window_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

// Creates every control with zero size; Layout places them later, and ApplyDpi supplies fonts,
// pictures and columns. The order of creation is also the order in which Tab moves through them,
// so search, tree, list and messages should keep theirs.
void TMainWindow::CreateControls() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const auto child = [&](DWORD ex_style, const wchar_t* type, DWORD style, int id) {
    return CreateWindowExW(ex_style, type, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  };
  CreateToolbar();

  info_picture_ = child(0, WC_STATICW, SS_ICON | SS_CENTERIMAGE | SS_REALSIZEIMAGE, IDC_INFO_PICTURE);
  // The four labels take consecutive ids from IDC_INFO_CATEGORY on, so resource.h must keep those
  // ids together and in the order of info_labels_.
  for (int i = 0; i < 4; ++i) info_labels_[i] = child(0, WC_STATICW, SS_NOPREFIX | SS_LEFTNOWORDWRAP, IDC_INFO_CATEGORY + i);

  search_ = child(WS_EX_CLIENTEDGE, WC_EDITW, WS_TABSTOP | ES_AUTOHSCROLL, IDC_SEARCH);
  SendMessageW(search_, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(ResourceString(IDS_SEARCH_CUE).c_str()));
  tree_ = child(WS_EX_CLIENTEDGE, WC_TREEVIEWW,
                WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS, IDC_TREE);
  list_ = child(WS_EX_CLIENTEDGE, WC_LISTVIEWW, WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                IDC_LIST);
  messages_ = child(WS_EX_CLIENTEDGE, WC_LISTVIEWW,
                    WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER, IDC_MESSAGES);
  status_ = child(0, STATUSCLASSNAMEW, SBARS_SIZEGRIP, IDC_STATUS);
  // Made without WS_VISIBLE: the panel stays hidden until UpdateCommands finds a command running.
  loading_ = CreateWindowExW(0, kLoadingClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, window_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_LOADING)), instance, nullptr);
  SetAccessibleName(loading_, ResourceString(IDS_LOADING) + L" " + ResourceString(IDS_PLEASE_WAIT));
  cancel_ = CreateWindowExW(0, WC_BUTTONW, ResourceString(IDS_CANCEL).c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                            0, 0, 0, 0, loading_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_CANCEL_REQUEST)),
                            instance, nullptr);
  SetAccessibleName(cancel_, ResourceString(IDS_CANCEL_NAME));
  // Must follow the creation of the tree, whose handle is handed to SearchProc here.
  SetWindowSubclass(search_, SearchProc, 1, reinterpret_cast<DWORD_PTR>(tree_));

  SetAccessibleName(search_, ResourceString(IDS_SEARCH_NAME));
  SetAccessibleName(tree_, ResourceString(IDS_TREE_NAME));
  SetAccessibleName(list_, ResourceString(IDS_LIST_NAME));
  SetAccessibleName(messages_, ResourceString(IDS_MESSAGES_NAME));
}

void TMainWindow::CreateToolbar() {
  toolbar_ = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"",
                             WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TOOLTIPS | CCS_TOP,
                             0, 0, 0, 0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_TOOLBAR)),
                             GetModuleHandleW(nullptr), nullptr);
  // The toolbar needs the structure's size before any button is added. The buttons come from
  // ApplyDpi, because their pictures depend on the DPI.
  SendMessageW(toolbar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  // Together with TBSTYLE_LIST this shows text only beside buttons marked BTNS_SHOWTEXT.
  SendMessageW(toolbar_, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS);
  SetAccessibleName(toolbar_, ResourceString(IDS_TOOLBAR_NAME));
}

// Rebuilds everything that depends on the DPI or the system's fonts. It runs once at creation,
// again for a monitor of another DPI, and with an unchanged value when the system's settings or
// theme change.
void TMainWindow::ApplyDpi(UINT dpi) {
  // The panes keep their sizes on a monitor of another DPI.
  panes_ = {MulDiv(panes_.tree_width, static_cast<int>(dpi), static_cast<int>(dpi_)),
            MulDiv(panes_.messages_height, static_cast<int>(dpi), static_cast<int>(dpi_))};
  dpi_ = dpi;
  for (HFONT* font : {&font_, &bold_font_, &loading_fonts_[0]}) {
    if (*font) DeleteObject(*font);
  }
  font_ = MessageFont(dpi_);
  bold_font_ = MessageFont(dpi_, true);
  LOGFONTW heading;
  GetObjectW(bold_font_, sizeof(heading), &heading);
  // Makes the heading half as large again as the bold font; the sign is kept, so a height of -12
  // becomes -18.
  heading.lfHeight = heading.lfHeight * 3 / 2;
  loading_fonts_[0] = CreateFontIndirectW(&heading);
  loading_fonts_[1] = font_;
  // The panel holds the address of the array, not the fonts, so each paint picks up whatever
  // handles are in it at that time.
  SetWindowLongPtrW(loading_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(loading_fonts_));
  for (HWND control : {search_, tree_, list_, messages_, status_, toolbar_, cancel_, info_labels_[0], info_labels_[2],
                       info_labels_[3]}) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
  }
  SendMessageW(info_labels_[1], WM_SETFONT, reinterpret_cast<WPARAM>(bold_font_), TRUE);

  // Pictures at this DPI.
  const int small = Scale(16, dpi_);
  if (small_images_) ImageList_Destroy(small_images_);
  small_images_ = ImageList_Create(small, small, ILC_COLOR32 | ILC_MASK, 8, 0);
  // The icons go in exactly in the order of SmallImage, five of the program's and then three of
  // the system's, because the enumerators are used directly as indexes. A new picture needs the
  // same position in both places.
  for (int id : {IDI_FOLDER, IDI_USER, IDI_GROUP, IDI_DRIVE, IDI_DUPLICATE}) {
    HICON icon = AppIcon(id, small);
    ImageList_AddIcon(small_images_, icon);
    DestroyIcon(icon);
  }
  for (LPCWSTR id : {IDI_INFORMATION, IDI_WARNING, IDI_ERROR}) ImageList_AddIcon(small_images_, SystemIcon(id, small));
  TreeView_SetImageList(tree_, small_images_, TVSIL_NORMAL);
  ListView_SetImageList(list_, small_images_, LVSIL_SMALL);
  ListView_SetImageList(messages_, small_images_, LVSIL_SMALL);

  const int large = Scale(32, dpi_);
  for (HICON& icon : info_icons_) {
    if (icon) DestroyIcon(icon);
  }
  info_icons_[0] = AppIcon(IDI_APP, large);
  info_icons_[1] = AppIcon(IDI_USER, large);
  info_icons_[2] = AppIcon(IDI_GROUP, large);

  // The toolbar: pictures only, but for the deploy button, which shows its caption beside its picture.
  while (SendMessageW(toolbar_, TB_BUTTONCOUNT, 0, 0) > 0) SendMessageW(toolbar_, TB_DELETEBUTTON, 0, 0);
  if (toolbar_images_) ImageList_Destroy(toolbar_images_);
  toolbar_images_ = ImageList_Create(small, small, ILC_COLOR32 | ILC_MASK, 8, 0);
  struct Button {
    int command;
    int icon;
  };
  const Button buttons[] = {{ID_ADD_USER, IDI_ADD_USER}, {ID_ADD_GROUP, IDI_ADD_GROUP}, {ID_SYNCHRONIZE, IDI_SYNCHRONIZE},
                            {0, 0},
                            {ID_ADD_DRIVE, IDI_ADD_DRIVE}, {ID_DELETE_DRIVE, IDI_DELETE_DRIVE},
                            {0, 0},
                            {ID_DEPLOY_GPO, IDI_APP}, {ID_HELP_CONTENTS, IDI_HELP}, {ID_ABOUT, IDI_ABOUT}};
  std::vector<TBBUTTON> items;
  deploy_caption_ = ResourceString(ID_DEPLOY_GPO);
  for (const Button& button : buttons) {
    TBBUTTON item{};
    // A command of 0 in the table stands for a separator; the other entries use the index that
    // ImageList_AddIcon returns as their picture.
    if (button.command == 0) {
      item.fsStyle = BTNS_SEP;
    } else {
      HICON icon = AppIcon(button.icon, small);
      item.iBitmap = ImageList_AddIcon(toolbar_images_, icon);
      DestroyIcon(icon);
      item.idCommand = button.command;
      item.fsState = TBSTATE_ENABLED;
      item.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE;
      if (button.command == ID_DEPLOY_GPO) {
        item.fsStyle |= BTNS_SHOWTEXT;
        item.iString = reinterpret_cast<INT_PTR>(deploy_caption_.c_str());
      }
    }
    items.push_back(item);
  }
  SendMessageW(toolbar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(toolbar_images_));
  SendMessageW(toolbar_, TB_ADDBUTTONSW, items.size(), reinterpret_cast<LPARAM>(items.data()));
  SendMessageW(toolbar_, TB_AUTOSIZE, 0, 0);

  // Columns at this DPI.
  while (ListView_DeleteColumn(list_, 0)) {
  }
  while (ListView_DeleteColumn(messages_, 0)) {
  }
  std::vector<std::pair<std::string, int>> columns;
  for (int column = 0; column < kDriveColumnCount; ++column) columns.emplace_back(kListColumns[column], kListColumnWidths[column]);
  SetUpReportList(list_, columns, dpi_);
  SetUpReportList(messages_, {{kMessageColumns[0], kMessageColumnWidths[0]}, {kMessageColumns[1], kMessageColumnWidths[1]}},
                  dpi_);
  // The count goes back to 0 together with the rows. Otherwise RefreshMessages would find the
  // count unchanged, return early and leave the list empty.
  shown_messages_ = 0;
  ListView_DeleteAllItems(messages_);
  if (window_) {
    Layout();
    RefreshViews();
  }
}

// Gives the client area without the toolbar and info panel above and the status bar below. At 96
// DPI, with a client area of 800 by 600, a toolbar 28 high and a status bar 22 high, the box runs
// from 0, 89 to 800, 578.
PaneBox TMainWindow::ViewsArea() const {
  RECT client;
  GetClientRect(window_, &client);
  RECT bar;
  GetWindowRect(toolbar_, &bar);
  RECT status;
  GetWindowRect(status_, &status);
  return {0, static_cast<int>(bar.bottom - bar.top) + Scale(kInfoHeight, dpi_), static_cast<int>(client.right),
          static_cast<int>(client.bottom - (status.bottom - status.top))};
}

PaneMetrics TMainWindow::PaneMeasures() const {
  return {.border = Scale(kPaneBorder, dpi_),
          .search_height = Scale(22, dpi_),
          .search_gap = Scale(2, dpi_),
          .min_tree_width = Scale(kMinTreeWidth, dpi_),
          .min_list_width = Scale(kMinListWidth, dpi_),
          .min_views_height = Scale(kMinViewsHeight, dpi_),
          .min_messages_height = Scale(kMinMessagesHeight, dpi_)};
}

bool TMainWindow::OnPaneMouse(UINT message, PanePoint point) {
  if (message == WM_LBUTTONDOWN) {
    const PaneBorder border = fnPaneBorderAt(shown_panes_, point);
    if (border == PaneBorder::kNone) return false;
    drag_from_ = point;
    // A drag starts from the sizes on screen, not from panes_, which may hold more than the window
    // has room for. Each move is then worked out from this start and the first point, so rounding
    // and limits do not add up along the way.
    drag_start_ = shown_panes_.sizes;
    SetCapture(window_);
    dragging_ = border;  // after SetCapture: taking the capture ends an earlier drag
    return true;
  }
  if (dragging_ == PaneBorder::kNone || GetCapture() != window_) return false;
  panes_ = fnDragPaneBorder(ViewsArea(), PaneMeasures(), drag_start_, dragging_, drag_from_, point);
  Layout();
  // Releasing the capture sends WM_CAPTURECHANGED, which clears dragging_. It comes last so that
  // the release point still counts as a move.
  if (message == WM_LBUTTONUP) ReleaseCapture();
  return true;
}

void TMainWindow::Layout() {
  if (!toolbar_) return;
  RECT client;
  GetClientRect(window_, &client);
  const PaneBox views = ViewsArea();
  const int info = Scale(kInfoHeight, dpi_);
  const int top = views.top - info;
  const int margin = Scale(8, dpi_);
  const int picture = Scale(48, dpi_);

  HDWP moves = BeginDeferWindowPos(12);
  const auto place = [&moves](HWND control, int x, int y, int width, int height) {
    // DeferWindowPos may return a different handle, so each call's result must be carried into the
    // next. Negative sizes, possible in a very small window, become 0.
    moves = DeferWindowPos(moves, control, nullptr, x, y, std::max(0, width), std::max(0, height),
                           SWP_NOZORDER | SWP_NOACTIVATE);
  };
  const auto place_box = [&place](HWND control, const PaneBox& box) {
    place(control, box.left, box.top, box.Width(), box.Height());
  };
  place(info_picture_, margin, top + (info - picture) / 2, picture, picture);
  // The labels share the panel's height less a margin of 4 above and below: (61 - 8) / 4 gives
  // lines of 13 at 96 DPI.
  const int line = (info - Scale(8, dpi_)) / 4;
  for (int i = 0; i < 4; ++i) {
    place(info_labels_[i], margin * 2 + picture, top + Scale(4, dpi_) + i * line, client.right - picture - margin * 3, line);
  }
  // The person's pane sizes stay as they are; the window shows them within what it has room for.
  shown_panes_ = fnPaneLayout(views, panes_, PaneMeasures());
  place_box(search_, shown_panes_.search);
  place_box(tree_, shown_panes_.tree);
  place_box(list_, shown_panes_.list);
  place_box(messages_, shown_panes_.messages);
  const int loading_width = Scale(314, dpi_);
  const int loading_height = Scale(101, dpi_);
  place(loading_, (client.right - loading_width) / 2, (top + views.bottom - loading_height) / 2, loading_width, loading_height);
  EndDeferWindowPos(moves);
  const int button_width = Scale(80, dpi_);
  const int button_height = Scale(24, dpi_);
  // The button is placed on its own because one deferred batch can only move windows that share a
  // parent, and this one belongs to the loading panel.
  SetWindowPos(cancel_, nullptr, (loading_width - button_width) / 2, loading_height - button_height - Scale(10, dpi_),
               button_width, button_height, SWP_NOZORDER | SWP_NOACTIVATE);
  // The status line's second part holds the web site.
  const int parts[2] = {std::max(0, static_cast<int>(client.right) - Scale(180, dpi_)), -1};
  SendMessageW(status_, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
  SendMessageW(status_, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(Wide(kWebSite).c_str()));
  InvalidateRect(window_, nullptr, TRUE);
}

// ---- Drawing from the core.

void TMainWindow::RefreshViews() {
  RefreshTree();
  RefreshList();
  RefreshInfoPanel();
  RefreshMessages();
  RefreshStatusBar();
  UpdateCommands();
}

// Rebuilds the tree only when the core's revision or the search text has changed. The initial
// revision of ~0 and the empty tree make the first call build it. The selection is read before the
// items are deleted and sought again afterwards; a search may have filtered that node out.
void TMainWindow::RefreshTree() {
  const TUserTree& tree = console_.Tree();
  const std::string search = ControlText(search_);
  if (tree.Revision() == shown_tree_revision_ && search == shown_search_) return;
  shown_tree_revision_ = tree.Revision();
  shown_search_ = search;
  const std::optional<NodeRef> selected = SelectedNode();
  SendMessageW(tree_, WM_SETREDRAW, FALSE, 0);
  TreeView_DeleteAllItems(tree_);
  const auto insert = [this](HTREEITEM parent, NodeKind kind, const std::string& text, int image) {
    std::wstring wide = Wide(text);
    TVINSERTSTRUCTW item{};
    item.hParent = parent;
    item.hInsertAfter = TVI_LAST;
    item.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    item.item.pszText = wide.data();
    item.item.lParam = static_cast<LPARAM>(kind);
    item.item.iImage = item.item.iSelectedImage = image;
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  };
  HTREEITEM root = insert(TVI_ROOT, NodeKind::kRoot, kRootNodeText, kFolderImage);
  HTREEITEM users = insert(root, NodeKind::kUsersFolder, kUsersNodeText, kFolderImage);
  for (const TreeNode& node : tree.Users()) {
    if (fniSearchMatches(node.text, search)) insert(users, NodeKind::kUser, node.text, kUserImage);
  }
  HTREEITEM groups = insert(root, NodeKind::kGroupsFolder, kGroupsNodeText, kFolderImage);
  for (const TreeNode& node : tree.Groups()) {
    if (fniSearchMatches(node.text, search)) insert(groups, NodeKind::kGroup, node.text, kGroupImage);
  }
  // Expanding comes after the inserts because an item without children does not expand.
  for (HTREEITEM item : {root, users, groups}) TreeView_Expand(tree_, item, TVE_EXPAND);
  SendMessageW(tree_, WM_SETREDRAW, TRUE, 0);
  if (selected) SelectNode(*selected);
  InvalidateRect(tree_, nullptr, TRUE);
}

void TMainWindow::RefreshList() {
  const int selected = SelectedListRow(list_);
  SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(list_);
  int index = 0;
  for (const DriveListRow& row : console_.ListRows()) {
    InsertListRow(list_, index++, std::vector<std::string>(std::begin(row.cells), std::end(row.cells)),
                  row.duplicate ? kDuplicateImage : kDriveImage);
  }
  // The selection is kept by row number, not by content. If row 3 was selected and only two rows
  // remain, none is selected.
  if (selected >= 0 && selected < index) ListView_SetItemState(list_, selected, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // The sorted column's header shows the direction.
  HWND header = ListView_GetHeader(list_);
  const TDriveListOrder& order = console_.ListOrder();
  for (int column = 0; column < kDriveColumnCount; ++column) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    Header_GetItem(header, column, &item);
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (order.Column() && static_cast<int>(*order.Column()) == column) item.fmt |= order.Descending() ? HDF_SORTDOWN : HDF_SORTUP;
    Header_SetItem(header, column, &item);
  }
  SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
  // Must follow WM_SETREDRAW with TRUE, which makes a hidden window visible again; the other order
  // could show a list that should stay hidden.
  ShowWindow(list_, console_.Shown() ? SW_SHOW : SW_HIDE);
  InvalidateRect(list_, nullptr, TRUE);
}

void TMainWindow::RefreshInfoPanel() {
  const InfoPanel& info = console_.Info();
  const HICON picture = info_icons_[info.picture == InfoPicture::kUser ? 1 : info.picture == InfoPicture::kGroup ? 2 : 0];
  SendMessageW(info_picture_, STM_SETICON, reinterpret_cast<WPARAM>(picture), 0);
  SetControlText(info_labels_[0], info.category);
  SetControlText(info_labels_[1], info.desc01);
  SetControlText(info_labels_[2], info.desc02);
  SetControlText(info_labels_[3], info.desc03);
}

// Adds only the entries past shown_messages_, so it relies on the core appending at the end. With
// 3 rows shown and 5 entries in the core, rows 3 and 4 are inserted and row 4 becomes the selected
// one.
void TMainWindow::RefreshMessages() {
  const std::vector<MessageEntry>& messages = console_.Messages();
  if (shown_messages_ == messages.size()) return;
  for (std::size_t i = shown_messages_; i < messages.size(); ++i) {
    InsertListRow(messages_, static_cast<int>(i), {messages[i].text, fnMessageTimeText(messages[i].when)},
                  EntryImage(messages[i].kind));
  }
  shown_messages_ = messages.size();
  // The newest entry is selected and in view; the focus stays where the administrator works.
  const int newest = static_cast<int>(messages.size()) - 1;
  // Index -1 addresses all rows, which clears the earlier selection before the newest row gets it.
  ListView_SetItemState(messages_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_SetItemState(messages_, newest, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_EnsureVisible(messages_, newest, FALSE);
}

void TMainWindow::RefreshStatusBar() {
  SendMessageW(status_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(Wide(fnStatusText(settings_.Servidor(), console_)).c_str()));
}

// Brings menu, toolbar and controls in line with the core, the selected row and the running
// command. It has to run again whenever one of these changes.
void TMainWindow::UpdateCommands() {
  const CommandStates states = fnCommandStates(console_, Busy(), SelectedRow().has_value());
  HMENU menu = GetMenu(window_);
  const auto enable = [this, menu](int command, bool enabled) {
    EnableMenuItem(menu, static_cast<UINT>(command), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    // Some of these commands have only a menu item; for them this message finds no button and
    // changes nothing.
    SendMessageW(toolbar_, TB_ENABLEBUTTON, static_cast<WPARAM>(command), MAKELPARAM(enabled ? TRUE : FALSE, 0));
  };
  enable(ID_ADD_DRIVE, states.add_drive);
  enable(ID_DELETE_DRIVE, states.row_commands);
  // While a command runs, the window takes no other: its menus and buttons are greyed.
  for (int command : {ID_ADD_USER, ID_ADD_GROUP, ID_SYNCHRONIZE, ID_LOGON_RESULTS, ID_PREFERENCES, ID_GET_CLIENT, ID_EXPORT_DATABASE,
                      ID_IMPORT_DATABASE, ID_CLEAR_DATABASE}) {
    enable(command, !Busy());
  }
  EnableWindow(search_, !Busy());
  EnableWindow(tree_, !Busy());
  EnableWindow(list_, !Busy());
  ShowWindow(loading_, Busy() ? SW_SHOW : SW_HIDE);
  // The panel shares its parent with the tree and the lists, so it is raised above them or they
  // could cover it.
  if (Busy()) SetWindowPos(loading_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  DrawMenuBar(window_);
}

bool TMainWindow::fnTranslate(MSG& message) {
  if (!window_) return false;
  // Accelerators go first, so that a shortcut is not taken as dialog navigation.
  // TranslateAcceleratorW sends no command for a greyed menu item, so what UpdateCommands disables
  // is also out of reach of its shortcut.
  if (accelerators_ && TranslateAcceleratorW(window_, accelerators_, &message)) return true;
  return IsDialogMessageW(window_, &message) != FALSE;
}

}  // namespace tessary::win
