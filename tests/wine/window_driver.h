#pragma once
// Driving real Win32 windows from a test program in the windows' own process and thread, with
// the messages a person's actions send: menu and toolbar commands, keys, tree and list
// notifications, dialog buttons. Modal windows (dialogs, message boxes, file dialogs) are answered
// through a CBT hook: each one that opens runs the next expected answer, shortly after it shows.
// Reused by the tests of every Win32 front end.

#include <windows.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace tessary::wine_test {

using namespace std::chrono_literals;

// Runs this thread's messages until `done` holds or `timeout` has passed; true when it holds.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s);
// Runs this thread's messages for `time`.
void PumpFor(std::chrono::milliseconds time);

// A menu item's or toolbar button's command, as choosing it sends it.
void SendCommand(HWND window, int command);
// A key pressed and released on `control` (which has the focus then).
void PressKey(HWND control, UINT key);
// A notification `code` that `control` sends its parent (NM_DBLCLK, NM_RETURN, ...).
LRESULT Notify(HWND control, UINT code);
// The left button pressed at `from` in `window`'s client area, the mouse moved to `to` (by way of
// the point halfway) and the button released there: the messages a drag sends the window under the
// pointer, which takes the mouse while the button is down.
void DragMouse(HWND window, POINT from, POINT to);
// Which cursor `window` shows with the pointer at `at` (client coordinates) over its own client area.
HCURSOR CursorOver(HWND window, POINT at);
// A child's rectangle in its parent's client coordinates.
RECT ChildRect(HWND child);

// The texts of the children of the tree node whose text is `parent` (the roots when empty).
std::vector<std::string> TreeChildren(HWND tree, const std::string& parent = "");
// Selects the tree node with this text; false when there is none.
bool SelectTreeNode(HWND tree, const std::string& text);

// Every row of a report list view, each the texts of its columns.
std::vector<std::vector<std::string>> ListRows(HWND list);
// The image-list index of a row's picture.
int ListRowImage(HWND list, int row);
void SelectListRow(HWND list, int row);
// A click on a column header, as the list reports it to its parent.
void ClickListColumn(HWND list, int column);

std::string WindowText(HWND window);
// The text of a message box.
std::string MessageBoxText(HWND box);
void SetDialogItemText(HWND dialog, int id, const std::string& text);
// Presses a dialog's button (posted: the dialog handles it in its own loop).
void ClickButton(HWND dialog, int id);
// Types `path` into a common file dialog's name box and accepts it.
void ChooseFileName(HWND file_dialog, const std::string& path);

// Saves what the screen shows of `window` (its frame included) as a 24-bit BMP file; for
// screenshots on a display such as Xvfb. False when it could not be written.
bool SaveWindowBitmap(HWND window, const std::string& path);

// Answers modal windows of this thread while it lives.
class TModalAnswers {
 public:
  using Answer = std::function<void(HWND modal)>;
  struct Seen {
    std::string caption;
    std::string text;  // a message box's text; empty for other dialogs
  };

  TModalAnswers();
  ~TModalAnswers();
  TModalAnswers(const TModalAnswers&) = delete;
  TModalAnswers& operator=(const TModalAnswers&) = delete;

  // The next modal window to open runs `answer` once it shows. A modal window with no answer
  // waiting is closed (IDCANCEL) and counts as unexpected; so does one still open 30 s after it
  // showed, so that a test that went wrong ends instead of waiting for ever.
  void Expect(Answer answer);
  // Every modal window that opened, in order.
  const std::vector<Seen>& Opened() const { return opened_; }
  std::size_t Waiting() const { return answers_.size(); }
  std::size_t Unexpected() const { return unexpected_; }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wparam, LPARAM lparam);
  static void CALLBACK Run(HWND, UINT, UINT_PTR timer, DWORD);
  static void CALLBACK Watch(HWND, UINT, UINT_PTR timer, DWORD);
  void Opened(HWND modal);

  HHOOK hook_ = nullptr;
  std::deque<Answer> answers_;
  std::vector<Seen> opened_;
  std::vector<HWND> known_;
  std::vector<std::pair<UINT_PTR, std::pair<HWND, Answer>>> scheduled_;
  std::vector<std::pair<UINT_PTR, HWND>> watched_;
  std::size_t unexpected_ = 0;
};

}  // namespace tessary::wine_test
