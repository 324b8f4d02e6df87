/*
 * Turns the console's UTF-8 text into Windows message boxes, file dialogs, help windows, clipboard
 * data and shell launches. Wide converts text on its way to the system, and Utf8 converts the
 * paths that come back. Both file choosers go through ChooseFile, which builds the filter and,
 * when there is a note, adds a template that NoteHook fills in. ShowHelp locates its file through
 * ProgramFolder. No state is kept between calls.
 */
#include "console/win32/shell.h"

#include <commdlg.h>
#include <htmlhelp.h>
#include <shellapi.h>

#include <cstring>

#include "console/core/window_rules.h"
#include "console/win32/resource.h"
#include "console/win32/win_ui.h"

namespace tessary::win {
namespace {

// "Name\0pattern\0All files (*.*)\0*.*\0\0"
std::wstring Filter(const FileDialog& dialog) {
  std::wstring filter = Wide(dialog.filter_name);
  filter += L'\0';
  filter += Wide(dialog.filter_pattern);
  filter += L'\0';
  filter += L"All files (*.*)";
  filter += L'\0';
  filter += L"*.*";
  filter += L'\0';
  // The list must end with two nulls: the one appended last is in the string, and c_str() supplies
  // the second.
  return filter;
}

// Shows the note of a save dialog in the template added under the dialog's own controls.
UINT_PTR CALLBACK NoteHook(HWND child, UINT message, WPARAM, LPARAM lparam) {
  // At WM_INITDIALOG lparam points to the OPENFILENAMEW that ChooseFile filled, so the note
  // arrives through lCustData without a global.
  if (message == WM_INITDIALOG) {
    const auto* options = reinterpret_cast<const OPENFILENAMEW*>(lparam);
    SetDlgItemTextW(child, IDC_EXPORT_NOTE, reinterpret_cast<const wchar_t*>(options->lCustData));
  }
  // Zero leaves the message to the dialog's own procedure.
  return 0;
}

// The dialog structure holds bare pointers, so the strings built here must stay alive and
// unchanged until the dialog returns.
std::optional<std::string> ChooseFile(HWND owner, const FileDialog& dialog, bool save) {
  std::wstring file(MAX_PATH * 4, L'\0');
  const std::wstring proposed = Wide(dialog.proposed);
  // The dialog reads the proposed name from this buffer and writes the chosen path over it.
  // Copying at most size minus one characters keeps a terminating null, so an overlong proposal is
  // cut.
  std::memcpy(file.data(), proposed.c_str(), std::min(proposed.size(), file.size() - 1) * sizeof(wchar_t));
  const std::wstring filter = Filter(dialog);
  const std::wstring title = Wide(dialog.title);
  // "drives.txt" gives "txt", which the dialog appends to a name typed without an extension. A
  // proposal without a dot gives none, and nothing is appended.
  const std::size_t dot = proposed.rfind(L'.');
  const std::wstring extension = dot == std::wstring::npos ? L"" : proposed.substr(dot + 1);
  const std::wstring note = Wide(dialog.note);
  OPENFILENAMEW options{};
  options.lStructSize = sizeof(options);
  options.hwndOwner = owner;
  options.lpstrFilter = filter.c_str();
  options.nFilterIndex = 1;
  options.lpstrFile = file.data();
  options.nMaxFile = static_cast<DWORD>(file.size());
  options.lpstrTitle = title.c_str();
  options.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  options.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY |
                  (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
  if (!note.empty()) {
    options.Flags |= OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ENABLESIZING;
    options.hInstance = GetModuleHandleW(nullptr);
    options.lpTemplateName = MAKEINTRESOURCEW(IDD_EXPORT_NOTE);
    options.lpfnHook = NoteHook;
    options.lCustData = reinterpret_cast<LPARAM>(note.c_str());
  }
  const BOOL chosen = save ? GetSaveFileNameW(&options) : GetOpenFileNameW(&options);
  // A failed dialog also ends here, so callers cannot tell it from a cancelled one.
  if (!chosen) return std::nullopt;
  return Utf8(file.c_str());
}

}  // namespace

// Only IDYES counts as consent; a box that could not be shown returns 0 and so reads as No.
bool AskYesNo(HWND owner, const Question& question) {
  return MessageBoxW(owner, Wide(question.text).c_str(), Wide(question.caption).c_str(),
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void ShowRefusal(HWND owner, const Refusal& refusal) {
  MessageBoxW(owner, Wide(refusal.text).c_str(), Wide(refusal.caption).c_str(), MB_OK | MB_ICONERROR);
}

std::string ProgramFolder() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  // Cuts after the last backslash: "C:\Apps\x.exe" has it at index 7, so 8 characters remain. If
  // the call above failed, the path is empty, npos + 1 wraps to 0 and the result is empty.
  path.resize(path.rfind(L'\\') + 1);
  return Utf8(path);
}

std::optional<std::string> ChooseSaveFile(HWND owner, const FileDialog& dialog) { return ChooseFile(owner, dialog, true); }
std::optional<std::string> ChooseOpenFile(HWND owner, const FileDialog& dialog) { return ChooseFile(owner, dialog, false); }

void ShowHelp(HWND owner, std::optional<int> context) {
  const std::wstring file = Wide(ProgramFolder()) + L"help.chm";
  const auto missing = [owner](std::optional<int> topic) {
    MessageBoxW(owner, Wide(fnHelpMissingText(topic)).c_str(), Wide(kHelpCaption).c_str(), MB_OK | MB_ICONWARNING);
  };
  // A missing file is reported without the topic, since the topic is not what failed; further down
  // the context is passed on to the message.
  if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) return missing(std::nullopt);
  const HWND viewer = context ? HtmlHelpW(owner, file.c_str(), HH_HELP_CONTEXT, static_cast<DWORD_PTR>(*context))
                              : HtmlHelpW(owner, file.c_str(), HH_DISPLAY_TOC, 0);
  if (!viewer) missing(context);
}

void CopyText(HWND owner, const std::string& text) {
  const std::wstring wide = Wide(text);
  if (!OpenClipboard(owner)) return;
  EmptyClipboard();
  // CF_UNICODETEXT needs its terminating null, hence the extra character: "abc" takes 8 bytes.
  const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    std::memcpy(GlobalLock(memory), wide.c_str(), bytes);
    GlobalUnlock(memory);
    // Once SetClipboardData succeeds the system owns the block, so it is freed here only on
    // failure.
    if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
  }
  CloseClipboard();
}

void OpenInExplorer(HWND owner, const std::string& path) {
  // The path as one argument: quoted, so blanks stay inside it. A quote in it could end the argument
  // early and add others; no Windows path holds one.
  if (path.find('"') != std::string::npos) return;
  const std::wstring argument = L"\"" + Wide(path) + L"\"";
  ShellExecuteW(owner, L"open", L"explorer.exe", argument.c_str(), nullptr, SW_SHOWNORMAL);
}

void OpenAddress(HWND owner, const std::string& address) {
  ShellExecuteW(owner, L"open", Wide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace tessary::win
