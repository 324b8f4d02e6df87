#pragma once
// The console's dialogs, from the program's dialog templates: each is shown modally over `owner`
// and gives its result when closed with OK.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/core/assignment_form.h"
#include "console/core/directory_picker.h"
#include "console/core/effective_drives.h"
#include "console/core/logon_results.h"
#include "console/core/request_catalogue.h"

namespace tessary {

class TConsoleSettings;

namespace win {

// The assignment dialog: `conflict` names why a letter ("K") is already given, if it is, and is
// asked whenever another letter is chosen. `prefill`: the values of the assignment being changed.
using LetterConflict = std::function<std::optional<std::string>(const std::string& letter)>;
std::optional<NewAssignment> ShowDriveDialog(HWND owner, LetterConflict conflict,
                                             const std::optional<AssignmentFormInput>& prefill);

// The directory picker: the accounts `lister` gives (read off the window thread while the dialog
// shows); the picked or typed name, trimmed and lower-cased.
using DirectoryLister = std::function<DirectoryListing(DirectoryClass)>;
std::optional<std::string> ShowPickerDialog(HWND owner, DirectoryClass kind, DirectoryLister lister);

// The preferences; true when OK stored a new server name and language.
bool ShowPreferencesDialog(HWND owner, TConsoleSettings& settings);

void ShowEffectiveDrivesDialog(HWND owner, const EffectiveDrives& drives);
void ShowAboutDialog(HWND owner);

// The logon results; the user of the row opened by a double click or Enter, none when only closed.
std::optional<std::string> ShowLogonResultsDialog(HWND owner, const std::vector<LogonResultRow>& rows);

}  // namespace win
}  // namespace tessary
