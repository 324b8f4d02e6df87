/*
 * Starts the setup program in a child process and works its window from outside through window
 * messages. The constructor launches the process and keeps the window it finds; the control
 * methods look up a child of that window by id, so they need a start that succeeded. Two
 * EnumWindows callbacks do the finding and hand the result back through a struct passed as LPARAM,
 * while WaitUntil repeats the search. Clicks, answers and the closing are posted and return at
 * once; text and the tick state go by sent messages, which wait for the window's reply.
 */
#include "tests/wine/setup_driver.h"

#include <vector>

#include "setup/win32/wizard_ids.h"

namespace tessary::setup_driver {
namespace {

struct Search {
  DWORD process_id = 0;
  HWND found = nullptr;
};

// TRUE goes on with the enumeration, FALSE ends it at the first match. The process id is compared
// too, since a second running copy would have a window of the same class.
BOOL CALLBACK FindSetupWindow(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  DWORD owner_process = 0;
  GetWindowThreadProcessId(window, &owner_process);
  wchar_t class_name[64] = L"";
  GetClassNameW(window, class_name, 64);
  if (owner_process != search->process_id || std::wstring(class_name) != wizard_ids::kWindowClass) return TRUE;
  search->found = window;
  return FALSE;
}

// WM_GETTEXT also reads controls of another process, which GetWindowTextW does not. The extra
// character is for the closing NUL, which the returned length leaves out: "Next" reserves 5 and
// keeps 4.
std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
  const auto length = SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

struct BoxSearch {
  HWND owner = nullptr;
  std::wstring caption;
  HWND found = nullptr;
};

// A message box is a dialog of class "#32770"; its text is the static control 0xFFFF.
BOOL CALLBACK FindBox(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<BoxSearch*>(data);
  wchar_t class_name[16] = L"";
  GetClassNameW(window, class_name, 16);
  if (std::wstring(class_name) != L"#32770" || !IsWindowVisible(window)) return TRUE;
  const bool wanted = search->caption.empty() ? GetWindow(window, GW_OWNER) == search->owner
                                              : WindowText(window) == search->caption;
  if (!wanted) return TRUE;
  search->found = window;
  return FALSE;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, double seconds) {
  // The condition is tested before the clock, so it runs at least once even with 0 seconds.
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
  while (!condition()) {
    if (GetTickCount64() > end) return false;
    Sleep(50);
  }
  return true;
}

TSetupProcess::TSetupProcess(const std::wstring& program) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // CreateProcessW may write to the command line, hence a string of its own; the quotes keep a
  // path with spaces as one argument.
  std::wstring command_line = L"\"" + program + L"\"";
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process_)) {
    // process_ stays zeroed here, which the destructor takes as nothing to close.
    return;
  }
  WaitForInputIdle(process_.hProcess, 10000);
  Search search{process_.dwProcessId, nullptr};
  WaitUntil([&search] {
    EnumWindows(FindSetupWindow, reinterpret_cast<LPARAM>(&search));
    return search.found != nullptr && IsWindowVisible(search.found);
  }, 20);
  window_ = search.found;
}

TSetupProcess::~TSetupProcess() {
  if (process_.hProcess == nullptr) return;
  if (window_ != nullptr && IsWindow(window_)) PostMessageW(window_, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process_.hProcess, 20000) != WAIT_OBJECT_0) TerminateProcess(process_.hProcess, 1);
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

HWND TSetupProcess::Control(int id) const { return GetDlgItem(window_, id); }

void TSetupProcess::Click(int id) const { PostMessageW(Control(id), BM_CLICK, 0, 0); }

void TSetupProcess::SetText(int id, const std::wstring& text) const {
  SendMessageW(Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::wstring TSetupProcess::Text(int id) const { return WindowText(Control(id)); }

bool TSetupProcess::IsShown(int id) const { return IsWindowVisible(Control(id)) != FALSE; }

bool TSetupProcess::IsEnabled(int id) const { return IsWindowEnabled(Control(id)) != FALSE; }

bool TSetupProcess::IsTicked(int id) const { return SendMessageW(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

std::optional<MessageBoxSeen> TSetupProcess::WaitForMessageBox(double seconds, const std::wstring& caption) const {
  BoxSearch search{window_, caption, nullptr};
  const bool seen = WaitUntil([&search] {
    search.found = nullptr;
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    return search.found != nullptr;
  }, seconds);
  if (!seen) return std::nullopt;
  return MessageBoxSeen{search.found, WindowText(search.found), WindowText(GetDlgItem(search.found, 0xFFFF))};
}

void TSetupProcess::Answer(const MessageBoxSeen& box) { PostMessageW(box.window, WM_COMMAND, IDOK, 0); }

std::optional<DWORD> TSetupProcess::WaitForExit(double seconds) const {
  if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(seconds * 1000)) != WAIT_OBJECT_0) return std::nullopt;
  // The handle stays open until the destructor, so the exit code can still be read after the
  // process has ended.
  DWORD exit_code = 0;
  GetExitCodeProcess(process_.hProcess, &exit_code);
  return exit_code;
}

}  // namespace tessary::setup_driver
