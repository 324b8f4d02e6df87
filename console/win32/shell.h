#pragma once
// What the console asks of the Windows shell: message boxes, the common file dialogs, the help,
// the clipboard and opening paths and addresses.

#include <windows.h>

#include <optional>
#include <string>

#include "console/core/console.h"
#include "console/core/refusal.h"

namespace tessary::win {

// Yes and No with the question icon, No the default, so that Return declines. True on Yes.
bool AskYesNo(HWND owner, const Question& question);
// The refusal's text under its caption, with the error icon.
void ShowRefusal(HWND owner, const Refusal& refusal);

// The program's folder, with a trailing backslash, in UTF-8.
std::string ProgramFolder();

// The common save and open dialogs with one filter beside "All files"; the chosen path, or
// nothing when cancelled. `note`: a line shown under the save dialog's controls.
struct FileDialog {
  std::string title;
  std::string filter_name;
  std::string filter_pattern;
  std::string proposed;  // the file name proposed; its extension is the default one
  std::string note;
};
std::optional<std::string> ChooseSaveFile(HWND owner, const FileDialog& dialog);
std::optional<std::string> ChooseOpenFile(HWND owner, const FileDialog& dialog);

// The help file help.chm beside the program, at its contents or at `context`; a box says when
// there is no such file or topic.
void ShowHelp(HWND owner, std::optional<int> context);

// Puts `text` on the clipboard.
void CopyText(HWND owner, const std::string& text);
// Opens `path` in the file explorer ("explorer.exe" with the path as its only argument), or a web
// address with its handler; the console does not wait.
void OpenInExplorer(HWND owner, const std::string& path);
void OpenAddress(HWND owner, const std::string& address);

}  // namespace tessary::win
