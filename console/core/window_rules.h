#pragma once
// What every front end's main window shows and allows beyond the console's own state: its caption,
// the list columns, which commands are enabled, the status line, and the texts of the window's own
// refusals and notes. One copy, so the front ends cannot drift apart.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/core/assignment_form.h"
#include "console/core/console.h"
#include "console/core/drive_list.h"
#include "console/core/refusal.h"

namespace tessary {

inline constexpr const char* kMainCaption = "Velmora v1.0";
inline constexpr const char* kWebSite = "https://velmora.example/";

// The main window at first, at 96 DPI: its size, the tree's width and the message list's height. A
// person then drags the borders between the panes.
inline constexpr int kMainWindowWidth = 914;
inline constexpr int kMainWindowHeight = 561;
inline constexpr int kTreeWidth = 211;
inline constexpr int kMessagesHeight = 113;

inline constexpr const char* kListColumns[kDriveColumnCount] = {"ID", "Drive", "Path", "O. Username", "O. Password"};
inline constexpr int kListColumnWidths[kDriveColumnCount] = {80, 60, 250, 150, 150};
inline constexpr const char* kMessageColumns[2] = {"Messages", "Time"};
inline constexpr int kMessageColumnWidths[2] = {720, 160};

// Which of the window's commands are enabled.
struct CommandStates {
  bool add_drive = false;     // "Add network drive...", "Add a drive", "Add drive"
  bool row_commands = false;  // delete, edit, copy and open the selected row's path
};
// While a command runs nothing is; adding needs a shown user or group, the row commands a selected
// row of its list as well.
CommandStates fnCommandStates(const TConsole& console, bool busy, bool row_selected);

// Whether the tree's search box lets a user's or group's node through: its name holds the typed
// text, without regard to ASCII case; an empty text lets every node through.
bool fniSearchMatches(std::string_view name, std::string_view typed);

// The assignment dialog a front end opens for `node`: the values it shows (the row `editing_id`'s
// when one is changed) and the check of a chosen letter ("K"), over `user_answer` (the user's drive
// list answer; empty for a group). Nullopt when the window shows another user or group by now (a
// request ran first), or the row is gone. `console` must outlive the check.
struct DriveFormPlan {
  std::optional<AssignmentFormInput> prefill;
  std::function<std::optional<std::string>(const std::string& letter)> conflict;
};
std::optional<DriveFormPlan> fnDriveFormPlan(const TConsole& console, const NodeRef& node, std::string user_answer,
                                             std::optional<std::int64_t> editing_id);

// The status line: the server (of a list, the one in use and the list, once one has answered), when
// the last synchronisation succeeded, whether the last request got through.
std::string fnStatusText(const std::string& server_name, const TConsole& console);

// Adding a user or group from the directory while the last request failed.
Refusal fnNotConnectedRefusal();
// What the preferences' OK stores for the typed server setting: its servers (fnReadServerList) as
// fnServerListText writes them; nullopt when the setting names no usable list.
std::optional<std::string> fnServerSettingToStore(std::string_view typed);
// The preferences' OK with a typed server setting that fnServerSettingToStore refuses: says what is
// wrong with it.
Refusal fnBadServerNameRefusal(std::string_view typed);

// Shown where the export's file name is chosen: the file holds the connection passwords.
inline constexpr const char* kExportPasswordNote =
    "The file holds the connection passwords in clear. It is made readable by you alone; keep it where only "
    "administrators can reach it.";

// The file dialogs' titles, filters and proposed names.
inline constexpr const char* kExportDialogTitle = "Export data base";
inline constexpr const char* kImportDialogTitle = "Import data base";
inline constexpr const char* kDatabaseFilterName = "Velmora DB (*.db)";
inline constexpr const char* kDatabaseFilterPattern = "*.db";
inline constexpr const char* kDatabaseFileName = "tessary.db";
inline constexpr const char* kClientDialogTitle = "Save client application";
inline constexpr const char* kClientFilterName = "Windows Application (*.EXE *.exe)";
inline constexpr const char* kClientFilterPattern = "*.exe";
inline constexpr const char* kClientFileName = "TessaryCli.exe";

// The help could not be opened: no help beside the program (no `context`), or no topic `context`.
inline constexpr const char* kHelpCaption = "Help";
std::string fnHelpMissingText(std::optional<int> context);

}  // namespace tessary
