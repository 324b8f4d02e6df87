/*
 * Settles where both streams go once, in the constructor, and writes every text to those stored
 * targets. OutputHandle takes the standard handle if it is usable and otherwise attaches to the
 * parent's console; that is tried once per process, and both streams then share one CONOUT$
 * handle. fnTarget asks GetConsoleMode whether the handle is a console, which decides in fnWrite
 * between UTF-16 and plain bytes. Without a usable handle the text is dropped, and a failed write
 * is not reported.
 */
#include "console/win32/parent_console.h"

#include <windows.h>

#include <string>

#include "system/wide_text_win32.h"

namespace tessary::win {
namespace {

// The file type is asked as well because a handle can be neither null nor invalid by value and
// still refer to nothing open.
bool Usable(HANDLE handle) { return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN; }

// The standard handle `which`, or the parent's console output when it is not set.
HANDLE OutputHandle(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  if (Usable(handle)) return handle;
  static const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) != FALSE;
  if (!attached) return INVALID_HANDLE_VALUE;
  static const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, OPEN_EXISTING, 0, nullptr);
  return console;
}

}  // namespace

TParentConsole::TParentConsole() : out_(fnTarget(STD_OUTPUT_HANDLE)), err_(fnTarget(STD_ERROR_HANDLE)) {}

void TParentConsole::Out(std::string_view text) const { fnWrite(out_, text); }
void TParentConsole::Err(std::string_view text) const { fnWrite(err_, text); }

TParentConsole::Target TParentConsole::fnTarget(unsigned long which) {
  const HANDLE handle = OutputHandle(which);
  DWORD mode = 0;
  return {handle, Usable(handle) && GetConsoleMode(handle, &mode)};
}

void TParentConsole::fnWrite(const Target& target, std::string_view text) {
  if (text.empty() || !Usable(target.handle)) return;
  DWORD written = 0;
  if (target.console) {
    const std::wstring wide = fnWideFromUtf8(text);
    WriteConsoleW(target.handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteFile(target.handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
}

}  // namespace tessary::win
