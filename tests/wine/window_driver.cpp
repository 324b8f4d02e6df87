/*
 * Drives windows of the calling thread by sending them the messages that user actions would cause,
 * and reads back what their controls show. Most actions are sent and finish before the call
 * returns, while dialog buttons are posted and need a running message loop, either PumpUntil or
 * the modal window's own. Modal windows block the code that opened them, so TModalAnswers works
 * from inside: a hook notices the window, takes the next queued answer and sets a timer that the
 * modal loop itself delivers. Expected answers must therefore be queued before the action that
 * opens the window.
 */
#include "window_driver.h"

#include <commctrl.h>

#include <algorithm>
#include <fstream>

#include "system/wide_text_win32.h"

namespace tessary::wine_test {
namespace {

// The hook and timer callbacks are plain functions with no pointer of their own to an object, so
// they find it here. This allows one TModalAnswers at a time.
TModalAnswers* active_answers = nullptr;

// Texts longer than 511 characters are cut. The buffer starts zeroed, so a failed request gives an
// empty string.
std::string TreeItemText(HWND tree, HTREEITEM item) {
  wchar_t text[512] = {};
  TVITEMW data{};
  data.mask = TVIF_TEXT;
  data.hItem = item;
  data.pszText = text;
  data.cchTextMax = 512;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
  return fnUtf8FromWide(text);
}

// The node with this text, searched depth first from `item` and its siblings.
HTREEITEM FindTreeNode(HWND tree, HTREEITEM item, const std::string& text) {
  // A null item ends the loop, so an empty tree or a node without children needs no check. Where
  // several nodes share a text, the first one found is returned.
  for (; item; item = TreeView_GetNextSibling(tree, item)) {
    if (TreeItemText(tree, item) == text) return item;
    if (HTREEITEM found = FindTreeNode(tree, TreeView_GetChild(tree, item), text)) return found;
  }
  return nullptr;
}

}  // namespace

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  // `done` is tested before any message is taken and again after each emptied queue, so a
  // condition that already holds returns true even with a zero timeout.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) continue;  // a window of the test ended; the test goes on
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // Sleeps until input arrives, but 10 ms at most, so a condition that changes without a message
    // is still noticed soon.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

void PumpFor(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  // The timeout lies a second beyond `end`, so it is the condition that normally ends the wait.
  PumpUntil([end] { return std::chrono::steady_clock::now() >= end; }, time + 1s);
}

void SendCommand(HWND window, int command) { SendMessageW(window, WM_COMMAND, MAKEWPARAM(command, 0), 0); }

void PressKey(HWND control, UINT key) {
  SetFocus(control);
  // Sent straight to the control, the key skips TranslateMessage and so yields no WM_CHAR. The 1
  // is the repeat count; the key-up value adds the two top bits that mark a key that was down and
  // is now released.
  SendMessageW(control, WM_KEYDOWN, key, 1);
  SendMessageW(control, WM_KEYUP, key, 0xC0000001);
}

LRESULT Notify(HWND control, UINT code) {
  NMHDR header{control, static_cast<UINT_PTR>(GetDlgCtrlID(control)), code};
  // Sending, not posting, keeps `header` alive on the stack until the parent has handled it.
  return SendMessageW(GetParent(control), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

void DragMouse(HWND window, POINT from, POINT to) {
  // From (10,10) to (50,30) the first move goes to (30,20), so the window sees the pointer under
  // way before it reaches the end.
  const POINT halfway{(from.x + to.x) / 2, (from.y + to.y) / 2};
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
  SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(halfway.x, halfway.y));
  SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
  SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
}

HCURSOR CursorOver(HWND window, POINT at) {
  ClientToScreen(window, &at);
  // This moves the real pointer, for windows that ask for its position while handling
  // WM_SETCURSOR. `at` is a copy, so the caller's point stays in client coordinates.
  SetCursorPos(at.x, at.y);
  SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  return GetCursor();
}

RECT ChildRect(HWND child) {
  RECT box;
  GetWindowRect(child, &box);
  // Passing 2 converts the rectangle as two points, its top left and bottom right corners.
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&box), 2);
  return box;
}

std::vector<std::string> TreeChildren(HWND tree, const std::string& parent) {
  HTREEITEM item = TreeView_GetRoot(tree);
  if (!parent.empty()) {
    HTREEITEM node = FindTreeNode(tree, item, parent);
    // An unknown parent gives an empty list, just as a node without children does.
    item = node ? TreeView_GetChild(tree, node) : nullptr;
  }
  std::vector<std::string> texts;
  for (; item; item = TreeView_GetNextSibling(tree, item)) texts.push_back(TreeItemText(tree, item));
  return texts;
}

bool SelectTreeNode(HWND tree, const std::string& text) {
  HTREEITEM node = FindTreeNode(tree, TreeView_GetRoot(tree), text);
  return node && TreeView_SelectItem(tree, node);
}

std::vector<std::vector<std::string>> ListRows(HWND list) {
  const int columns = Header_GetItemCount(ListView_GetHeader(list));
  std::vector<std::vector<std::string>> rows;
  for (int row = 0; row < ListView_GetItemCount(list); ++row) {
    std::vector<std::string> cells;
    for (int column = 0; column < columns; ++column) {
      wchar_t text[1024] = {};
      LVITEMW item{};
      item.iSubItem = column;
      item.pszText = text;
      item.cchTextMax = 1024;
      SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
      cells.push_back(fnUtf8FromWide(text));
    }
    rows.push_back(std::move(cells));
  }
  return rows;
}

int ListRowImage(HWND list, int row) {
  LVITEMW item{};
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  return item.iImage;
}

void SelectListRow(HWND list, int row) {
  SetFocus(list);
  // The state is given again as the mask, so the row's other state bits stay as they are. In a
  // list that allows several selections, rows already selected stay selected.
  ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void ClickListColumn(HWND list, int column) {
  NMLISTVIEW click{};
  click.hdr = {list, static_cast<UINT_PTR>(GetDlgCtrlID(list)), static_cast<UINT>(LVN_COLUMNCLICK)};
  // A click on a column header belongs to no row, hence -1.
  click.iItem = -1;
  click.iSubItem = column;
  SendMessageW(GetParent(list), WM_NOTIFY, click.hdr.idFrom, reinterpret_cast<LPARAM>(&click));
}

std::string WindowText(HWND window) {
  wchar_t text[4096] = {};
  GetWindowTextW(window, text, 4096);
  return fnUtf8FromWide(text);
}

std::string MessageBoxText(HWND box) {
  // The message of a message box is its static control 0xFFFF.
  HWND message = GetDlgItem(box, 0xFFFF);
  return message ? WindowText(message) : "";
}

void SetDialogItemText(HWND dialog, int id, const std::string& text) {
  SetDlgItemTextW(dialog, id, fnWideFromUtf8(text).c_str());
}

void ClickButton(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void ChooseFileName(HWND file_dialog, const std::string& path) {
  // The name box of the Explorer-style dialog: the combo box cmb13, or the edit edt1 of older ones.
  constexpr int kNameCombo = 0x47c;
  constexpr int kNameEdit = 0x480;
  // The call returns zero when the dialog has no such control, and only then is the older edit box
  // tried.
  if (!SetDlgItemTextW(file_dialog, kNameCombo, fnWideFromUtf8(path).c_str())) {
    SetDlgItemTextW(file_dialog, kNameEdit, fnWideFromUtf8(path).c_str());
  }
  ClickButton(file_dialog, IDOK);
}

bool SaveWindowBitmap(HWND window, const std::string& path) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  GdiFlush();
  PumpFor(300ms);  // the display takes the drawing in its own time
  RECT area;
  GetWindowRect(window, &area);
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as BMP files keep their rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP picture = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, picture);
  // Copied from the screen and not from the window, so whatever covers the window lands in the
  // picture too.
  BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  GdiFlush();
  // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3
  // makes 16.
  const DWORD row = static_cast<DWORD>((width * 3 + 3) & ~3);
  const DWORD image = row * static_cast<DWORD>(height);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof(file) + sizeof(info.bmiHeader);
  file.bfSize = file.bfOffBits + image;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(&file), sizeof(file));
  out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof(info.bmiHeader));
  out.write(static_cast<const char*>(bits), image);
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(memory, old);
  DeleteObject(picture);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return static_cast<bool>(out);
}

TModalAnswers::TModalAnswers() {
  active_answers = this;
  // The hook covers the calling thread only, so the object must be created on the thread that
  // opens the windows.
  hook_ = SetWindowsHookExW(WH_CBT, Hook, nullptr, GetCurrentThreadId());
}

TModalAnswers::~TModalAnswers() {
  // The hook goes first so that no window can add a timer while the remaining ones are stopped.
  if (hook_) UnhookWindowsHookEx(hook_);
  for (const auto& [timer, pending] : scheduled_) KillTimer(nullptr, timer);
  for (const auto& [timer, modal] : watched_) KillTimer(nullptr, timer);
  active_answers = nullptr;
}

void TModalAnswers::Expect(Answer answer) { answers_.push_back(std::move(answer)); }

LRESULT CALLBACK TModalAnswers::Hook(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_ACTIVATE && active_answers) {
    const auto window = reinterpret_cast<HWND>(wparam);
    wchar_t type[16] = {};
    GetClassNameW(window, type, 16);
    // #32770 is the window class of standard dialogs, message boxes included; activations of other
    // windows pass through untouched.
    if (lstrcmpW(type, L"#32770") == 0) active_answers->Opened(window);
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

void TModalAnswers::Opened(HWND modal) {
  // A dialog is activated again when a box over it closes: it is answered once only.
  if (std::find(known_.begin(), known_.end(), modal) != known_.end()) return;
  known_.push_back(modal);
  opened_.push_back({WindowText(modal), MessageBoxText(modal)});
  Answer answer;
  if (answers_.empty()) {
    ++unexpected_;
    answer = [](HWND unexpected) { ClickButton(unexpected, IDCANCEL); };
  } else {
    // The answer is taken when the window opens, not when its timer fires, so answers are matched
    // to windows in opening order even if one box opens over another.
    answer = std::move(answers_.front());
    answers_.pop_front();
  }
  // Run once the window has shown and taken its first messages.
  const UINT_PTR timer = SetTimer(nullptr, 0, 200, Run);
  scheduled_.push_back({timer, {modal, std::move(answer)}});
  watched_.push_back({SetTimer(nullptr, 0, 30000, Watch), modal});
}

void CALLBACK TModalAnswers::Watch(HWND, UINT, UINT_PTR timer, DWORD) {
  // Thread timers repeat until stopped, so this makes each one fire once.
  KillTimer(nullptr, timer);
  if (!active_answers) return;
  auto& watched = active_answers->watched_;
  const auto found = std::find_if(watched.begin(), watched.end(), [timer](const auto& entry) { return entry.first == timer; });
  if (found == watched.end()) return;
  const HWND modal = found->second;
  watched.erase(found);
  // The usual case: the window was answered and closed long before, so nothing is counted.
  if (!IsWindow(modal)) return;
  ++active_answers->unexpected_;
  ClickButton(modal, IDCANCEL);
}

void CALLBACK TModalAnswers::Run(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  if (!active_answers) return;
  auto& scheduled = active_answers->scheduled_;
  const auto found = std::find_if(scheduled.begin(), scheduled.end(), [timer](const auto& entry) { return entry.first == timer; });
  if (found == scheduled.end()) return;
  auto [modal, answer] = std::move(found->second);
  // The entry is moved out and erased before the answer runs. An answer may open another modal
  // window, whose Opened() adds to this same vector and could leave `found` pointing at freed
  // memory.
  scheduled.erase(found);
  if (IsWindow(modal)) answer(modal);
}

}  // namespace tessary::wine_test
