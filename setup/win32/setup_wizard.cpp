/*
 * Runs the setup wizard as a plain Win32 window. WindowProc ties the window handle to its object
 * and OnMessage spreads the messages: painting and colours go to look_, clicks to OnCommand, the
 * end of the installation to ShowOutcome. The controls of all pages are created once as children
 * of the one window, and ShowPage switches pages by showing and hiding them. BitBtn2Click starts a
 * thread that fills report_ and posts kInstalledMessage; the window's thread reads the report
 * after joining it. RegisterWindowClass must succeed before Create is called.
 */
#include "setup/win32/setup_wizard.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>
#include <utility>

#include "setup/core/wizard_texts.h"
#include "setup/win32/wizard_ids.h"
#include "system/wide_text_win32.h"

namespace tessary {
namespace {

namespace ids = wizard_ids;

// Posted by the installation's thread when it has ended.
constexpr UINT kInstalledMessage = WM_APP + 1;

// Page coordinates, like the control boxes. The 96-pixel logo is centred at 20 + 48 = 68, the same
// as the version label below it, which spans 10 to 126.
constexpr int kLogoLeft = 20;
constexpr int kLogoTop = 20;
// No sizing border and no maximise box: the controls have fixed positions and would not follow a
// new size.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// None of these styles has WS_VISIBLE; a control stays hidden until ShowPage shows its page.
// SS_NOPREFIX prints an "&" in a text as it is.
constexpr DWORD kLabel = WS_CHILD | SS_LEFT | SS_NOPREFIX;
constexpr DWORD kButton = WS_CHILD | WS_TABSTOP | BS_OWNERDRAW;
constexpr DWORD kCheckBox = WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kEdit = WS_CHILD | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

// Button boxes at the page's bottom right.
constexpr RECT kRightButton{396, 266, 476, 292};
// Both buttons are 80 by 26, with a gap of 8 between 388 and 396.
constexpr RECT kLeftButton{308, 266, 388, 292};

std::wstring Wide(const char* text) { return fnWideFromUtf8(text); }

// The chooser's callback: its caption, and the folder it opens at (lparam: a wide path, or empty).
int CALLBACK ChooserCallback(HWND chooser, UINT message, LPARAM /*lparam*/, LPARAM data) {
  // The dialog takes a caption and a selection once it reports that it is initialised; other
  // notifications need no answer.
  if (message != BFFM_INITIALIZED) return 0;
  SetWindowTextW(chooser, Wide(wizard::kChooserTitle).c_str());
  const auto* start = reinterpret_cast<const std::wstring*>(data);
  // TRUE says that the last argument is a path string and not an item list.
  if (!start->empty()) SendMessageW(chooser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(start->c_str()));
  return 0;
}

}  // namespace

bool TfrmMainSetup::RegisterWindowClass(HINSTANCE instance) {
  // No background brush is set, as WM_PAINT fills the whole client area.
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  window_class.lpszClassName = ids::kWindowClass;
  return RegisterClassExW(&window_class) != 0;
}

// Creates no window yet, so the object can exist before the window class is registered.
TfrmMainSetup::TfrmMainSetup(SetupPlaces places) : places_(std::move(places)) {}

// An installation still running is awaited, so no step is cut off halfway.
TfrmMainSetup::~TfrmMainSetup() {
  // Destroying a std::thread that is still joinable would end the program. This matters when the
  // window is closed during an installation: the message loop stops and ShowOutcome does not get
  // to join.
  if (installing_.joinable()) installing_.join();
}

bool TfrmMainSetup::Create(HINSTANCE instance, int show) {
  RECT frame{0, 0, wizard::kClientWidth, wizard::kClientHeight};
  // Grows the wanted client area to the outer size. The left and top edges can become negative,
  // which is why width and height are taken as differences.
  AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // Centres within the work area, which leaves out the task bar: with a work area from 0 to 1920
  // and a width of 500, left is (1920 - 500) / 2 = 710.
  const int left = work.left + ((work.right - work.left) - width) / 2;
  const int top = work.top + ((work.bottom - work.top) - height) / 2;
  // WS_EX_APPWINDOW: a task-bar button of its own.
  window_ = CreateWindowExW(WS_EX_APPWINDOW, ids::kWindowClass, Wide(wizard::kCaption).c_str(), kWindowStyle, left,
                            top, width, height, nullptr, nullptr, instance, this);
  if (window_ == nullptr) return false;
  ShowWindow(window_, show);
  UpdateWindow(window_);
  return true;
}

LRESULT CALLBACK TfrmMainSetup::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<TfrmMainSetup*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    // Set here and not just from CreateWindowExW's result, because WM_CREATE arrives before that
    // call returns and CreateControls needs window_ as the parent.
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TfrmMainSetup*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Messages that come before WM_NCCREATE find no object yet and get the default handling.
  return self != nullptr ? self->OnMessage(message, wparam, lparam) : DefWindowProcW(window, message, wparam, lparam);
}

LRESULT TfrmMainSetup::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      CreateControls();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT fills everything
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(window_, &paint);
      RECT client;
      GetClientRect(window_, &client);
      const int margin = wizard::kPageMargin;
      // The page is the client area less the margin on each side, the same margin that AddControl
      // adds to its boxes.
      look_.PaintFrame(dc, client, RECT{margin, margin, client.right - margin, client.bottom - margin});
      if (page_ == kBienvenida) look_.DrawLogo(dc, margin + kLogoLeft, margin + kLogoTop);
      EndPaint(window_, &paint);
      return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT: {
      const auto control = reinterpret_cast<HWND>(lparam);
      const int id = GetDlgCtrlID(control);
      TMetroBlue::Ink ink = TMetroBlue::Ink::kText;
      // The control's id picks the ink; ids not named here keep the normal text colour.
      if (id == ids::kWelcome || id == ids::kCompleted) ink = TMetroBlue::Ink::kTitle;
      if (id == ids::kNeedsAdministrator || id == ids::kFailed) ink = TMetroBlue::Ink::kWarning;
      return reinterpret_cast<LRESULT>(look_.ControlColours(reinterpret_cast<HDC>(wparam), control, ink));
    }
    case WM_DRAWITEM:
      look_.DrawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
      return TRUE;
    case WM_COMMAND:
      OnCommand(LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      // NM_CLICK is the mouse, NM_RETURN the Enter key on the focused link.
      if (header->idFrom == ids::kWebSite && (header->code == NM_CLICK || header->code == NM_RETURN)) {
        // Label15Click: the maker's site in the default browser.
        ShellExecuteW(window_, L"open", Wide(wizard::kWebSite).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
      }
      return 0;
    }
    case kInstalledMessage:
      // The message was posted, so this runs on the window's thread, where the controls may be
      // changed.
      ShowOutcome();
      return 0;
    case WM_DESTROY:
      // Makes GetMessageW return 0, which ends the loop in wWinMain.
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window_, message, wparam, lparam);
  }
}

// Creates a hidden control and files it under its page. `box` is in page coordinates: the margin
// moves it, while the size comes from the box alone, so kRightButton stays 476 - 396 = 80 wide.
// The order of calls matters: it sets the Tab order, and ShowPage gives the focus to the page's
// last control.
HWND TfrmMainSetup::AddControl(Page page, const wchar_t* window_class, const char* text, DWORD style, int id, RECT box,
                               HFONT font, DWORD ex_style) {
  const int margin = wizard::kPageMargin;
  const HWND control = CreateWindowExW(ex_style, window_class, Wide(text).c_str(), style, box.left + margin,
                                       box.top + margin, box.right - box.left, box.bottom - box.top, window_,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  pages_[page].push_back(control);
  return control;
}

// FormCreate: every page's controls (in page coordinates), the start values, the welcome page.
void TfrmMainSetup::CreateControls() {
  const HFONT normal = look_.NormalFont();
  AddControl(kBienvenida, L"STATIC", wizard::kVersion, kLabel | SS_CENTER, ids::kVersion, {10, 122, 126, 140}, normal);
  AddControl(kBienvenida, L"STATIC", wizard::kWelcome, kLabel, ids::kWelcome, {136, 20, 470, 64}, look_.TitleFont());
  AddControl(kBienvenida, L"STATIC", wizard::kAllows, kLabel, ids::kAllows, {136, 70, 470, 104}, normal);
  AddControl(kBienvenida, L"STATIC", wizard::kRecommended, kLabel, ids::kRecommended, {136, 110, 470, 144}, normal);
  // The link carries no address of its own; the WM_NOTIFY branch opens the site.
  const std::string link = std::string("<a>") + wizard::kWebSite + "</a>";
  AddControl(kBienvenida, WC_LINK, link.c_str(), WS_CHILD | WS_TABSTOP, ids::kWebSite, {136, 152, 470, 170}, normal);
  AddControl(kBienvenida, L"STATIC", wizard::kNeedsAdministrator, kLabel, ids::kNeedsAdministrator,
             {136, 236, 470, 254}, look_.BoldFont());
  AddControl(kBienvenida, L"BUTTON", wizard::kNext, kButton, ids::kNext, kRightButton, normal);

  AddControl(kRuta, L"BUTTON", wizard::kInstallManager, kCheckBox, ids::kInstallManager, {20, 18, 460, 38}, normal);
  AddControl(kRuta, L"STATIC", wizard::kChooseFolder, kLabel, ids::kFolderLabel, {40, 46, 460, 62}, normal);
  const HWND folder = AddControl(kRuta, L"EDIT", "", kEdit, ids::kFolder, {40, 64, 428, 86}, normal);
  SendMessageW(folder, EM_LIMITTEXT, kFolderMaxLength, 0);
  AddControl(kRuta, L"BUTTON", "...", kButton, ids::kChooseFolder, {434, 64, 464, 86}, normal);
  AddControl(kRuta, L"STATIC", wizard::kServerLabel, kLabel, ids::kServerLabel, {40, 96, 460, 112}, normal);
  const HWND server = AddControl(kRuta, L"EDIT", "", kEdit, ids::kServer, {40, 114, 260, 136}, normal);
  SendMessageW(server, EM_LIMITTEXT, kServerMaxLength, 0);
  // No handler: ticking it changes nothing on the page.
  AddControl(kRuta, L"BUTTON", wizard::kInstallServer, kCheckBox, ids::kInstallServer, {20, 150, 460, 170}, normal);
  AddControl(kRuta, L"STATIC", wizard::kClickInstall, kLabel, ids::kClickInstall, {20, 238, 460, 254}, normal);
  AddControl(kRuta, L"BUTTON", wizard::kBack, kButton, ids::kBack, kLeftButton, normal);
  // Added after the back button so that this one gets the focus when the page opens.
  AddControl(kRuta, L"BUTTON", wizard::kInstall, kButton, ids::kInstall, kRightButton, normal);

  AddControl(kInstalar, L"STATIC", wizard::kInProgress, kLabel, ids::kInProgress, {20, 116, 460, 134}, normal);
  const HWND bar =
      AddControl(kInstalar, PROGRESS_CLASSW, "", WS_CHILD | PBS_MARQUEE, ids::kProgressBar, {20, 140, 460, 154}, normal);
  SendMessageW(bar, PBM_SETMARQUEE, TRUE, 30);  // moving while the installation runs

  AddControl(kFinalizar, L"STATIC", wizard::kCompleted, kLabel | SS_CENTER, ids::kCompleted, {20, 112, 460, 140},
             look_.TitleFont());
  AddControl(kFinalizar, L"BUTTON", wizard::kExit, kButton, ids::kExit, kRightButton, normal);

  // What was written, what failed and why, and what was not done.
  AddControl(kError, L"STATIC", wizard::kFailed, kLabel, ids::kFailed, {20, 12, 460, 36}, look_.TitleFont());
  AddControl(kError, L"EDIT", "", WS_CHILD | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
             ids::kReport, {20, 40, 460, 256}, normal);
  AddControl(kError, L"BUTTON", wizard::kExit, kButton, ids::kErrorExit, kRightButton, normal);

  // The start values need the controls above to exist. The check box starts unticked, so
  // chkInstallManagerClick disables the folder, its button and the server.
  SetWindowTextW(folder, fnWideFromUtf8(fnDefaultInstallFolder(places_)).c_str());
  SetWindowTextW(server, Wide(kDefaultServerText).c_str());
  chkInstallManagerClick();
  ShowPage(kBienvenida);
}

void TfrmMainSetup::ShowPage(Page page) {
  // Set before the window is invalidated, because WM_PAINT reads page_ to decide on the logo.
  page_ = page;
  for (int shown = 0; shown < kPageCount; ++shown) {
    for (const HWND control : pages_[shown]) ShowWindow(control, shown == page ? SW_SHOW : SW_HIDE);
  }
  InvalidateRect(window_, nullptr, TRUE);  // the logo belongs to the welcome page
  // On each page with buttons, the last control added is its right-hand button.
  if (!pages_[page].empty()) SetFocus(pages_[page].back());
}

void TfrmMainSetup::OnCommand(int id, int code) {
  // Edit boxes send WM_COMMAND too, for instance on each change of their text; those codes are
  // dropped here.
  if (code != BN_CLICKED) return;
  switch (id) {
    case ids::kNext:  // btnSiguiente01Click
      ShowPage(kRuta);
      break;
    case ids::kBack:  // BitBtn1Click
      ShowPage(kBienvenida);
      break;
    case ids::kInstallManager:
      chkInstallManagerClick();
      break;
    case ids::kChooseFolder:
      btnSelectPathInstallClick();
      break;
    case ids::kInstall:
      BitBtn2Click();
      break;
    case ids::kExit:  // BitBtn3Click
    case ids::kErrorExit:
      // Leads to WM_DESTROY and so to the end of the message loop.
      DestroyWindow(window_);
      break;
    default:
      break;
  }
}

std::string TfrmMainSetup::ControlText(int id) const {
  const HWND control = GetDlgItem(window_, id);
  // One character more than the length, for the terminator. The text is then cut to the count
  // really copied: four characters use a buffer of five and end as a string of four, and an empty
  // box gives an empty string.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return fnUtf8FromWide(text);
}

bool TfrmMainSetup::IsTicked(int id) const { return IsDlgButtonChecked(window_, id) == BST_CHECKED; }

void TfrmMainSetup::chkInstallManagerClick() {
  const BOOL ticked = IsTicked(ids::kInstallManager) ? TRUE : FALSE;
  // The two labels keep their normal look, and the disabled boxes keep their text, which
  // BitBtn2Click still reads.
  for (const int id : {ids::kFolder, ids::kChooseFolder, ids::kServer}) EnableWindow(GetDlgItem(window_, id), ticked);
}

void TfrmMainSetup::btnSelectPathInstallClick() {
  const std::wstring start = fnWideFromUtf8(fnChooserStartFolder(ControlText(ids::kFolder)));
  BROWSEINFOW chooser{};
  chooser.hwndOwner = window_;
  chooser.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  chooser.lpfn = ChooserCallback;
  // The callback gets a pointer to the local `start`; it stays valid because SHBrowseForFolderW
  // returns after the dialog has closed.
  chooser.lParam = reinterpret_cast<LPARAM>(&start);
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&chooser);
  if (chosen == nullptr) return;  // cancelled: the box keeps its text
  wchar_t path[MAX_PATH];
  // A choice that has no file system path leaves the box unchanged.
  if (SHGetPathFromIDListW(chosen, path)) SetDlgItemTextW(window_, ids::kFolder, path);
  // The returned item list belongs to the caller, and is freed once the path has been taken from
  // it.
  CoTaskMemFree(chosen);
}

void TfrmMainSetup::BitBtn2Click() {
  // The thread stays joinable until ShowOutcome joins it, so this also covers the moment when the
  // work is done but its message still waits in the queue.
  if (installing_.joinable()) return;
  const SetupChoices choices{IsTicked(ids::kInstallManager), IsTicked(ids::kInstallServer), ControlText(ids::kFolder),
                             ControlText(ids::kServer)};
  const Preparation preparation = fnPrepareInstallation(choices, places_);
  if (preparation.refusal) {
    MessageBoxW(window_, fnWideFromUtf8(preparation.refusal->text).c_str(),
                fnWideFromUtf8(preparation.refusal->caption).c_str(), MB_OK | MB_ICONERROR);
    return;
  }
  ShowPage(kInstalar);
  // Paints the progress page at once instead of waiting for the queue.
  UpdateWindow(window_);
  // The thread has its own copy of the plan, as `preparation` ends with this handler. It writes
  // report_ before it posts, and the window's thread leaves report_ alone until the join.
  installing_ = std::thread([this, plan = preparation.plan] {
    report_ = fnInstall(plan);
    PostMessageW(window_, kInstalledMessage, 0, 0);
  });
}

void TfrmMainSetup::ShowOutcome() {
  // The join also makes `installing_` no longer joinable, so the destructor has nothing left to
  // wait for.
  installing_.join();  // it has posted its last message: report_ is complete
  if (report_.Succeeded()) {
    ShowPage(kFinalizar);
    return;
  }
  std::string lines;
  // A multi-line edit control breaks lines at "\r\n"; a lone "\n" would not start a new one.
  for (const InstallStep& step : report_.steps) lines += fnStepLine(step) + "\r\n";
  SetDlgItemTextW(window_, ids::kReport, fnWideFromUtf8(lines).c_str());
  ShowPage(kError);
}

}  // namespace tessary
