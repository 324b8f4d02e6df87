/*
 * Works out what the main window enables, shows and says from the console's state and the typed
 * settings, leaving the drawing to the front end. The functions keep no state of their own; the
 * letter check inside a DriveFormPlan is the one result that goes on reading the console after its
 * call.
 */
#include "console/core/window_rules.h"

#include <algorithm>

#include "console/core/help_topics.h"
#include "protocol/server_list.h"

namespace tessary {

CommandStates fnCommandStates(const TConsole& console, bool busy, bool row_selected) {
  // The empty braces take the members' defaults, so both are false.
  if (busy) return {};
  const bool add = console.fniCanAddDrive();
  return {add, add && row_selected};
}

bool fniSearchMatches(std::string_view name, std::string_view typed) {
  // Folds only A to Z, whatever the locale; other bytes must match exactly.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (typed.size() > name.size()) return false;
  // "NN" in "Anna" fails at start 0 and matches at start 1. An empty text matches at start 0, even
  // in an empty name.
  for (std::size_t start = 0; start + typed.size() <= name.size(); ++start) {
    std::size_t i = 0;
    while (i < typed.size() && lower(name[start + i]) == lower(typed[i])) ++i;
    if (i == typed.size()) return true;
  }
  return false;
}

std::optional<DriveFormPlan> fnDriveFormPlan(const TConsole& console, const NodeRef& node, std::string user_answer,
                                             std::optional<std::int64_t> editing_id) {
  if (!console.Shown() || console.Shown()->kind != node.kind || console.Shown()->text != node.text) return std::nullopt;
  DriveFormPlan plan;
  if (editing_id) {
    const DriveAssignment* row = console.fnFindRow(*editing_id);
    if (!row) return std::nullopt;
    plan.prefill = fnAssignmentFormOf(*row);
  }
  // Holds the console by reference but copies the rest, so each check sees the table as it is
  // then, while node and answer stay those of the dialog's opening.
  plan.conflict = [&console, node, user_answer = std::move(user_answer), editing_id](const std::string& letter) {
    return fnLetterConflict(console.Table(), node, user_answer, letter, editing_id);
  };
  return plan;
}

std::string fnStatusText(const std::string& server_name, const TConsole& console) {
  const std::vector<std::string> servers = fnReadServerList(server_name).servers;
  const std::string in_use = console.Api().ServerInUse();
  // The setting may have changed since the last answer, so the server in use is named only if
  // still listed.
  const bool listed = std::find(servers.begin(), servers.end(), in_use) != servers.end();
  std::string text = "Server: ";
  if (servers.size() > 1 && listed) {
    text += in_use + " (of " + fnServerListText(servers) + ")";
  } else if (servers.size() > 1) {
    text += fnServerListText(servers);
  } else {
    // One server, or a setting that yields none, is shown just as it was given.
    text += server_name;
  }
  if (const std::optional<std::time_t> last = console.LastSynchronized()) {
    text += "    Last synchronized: " + fnMessageTimeText(*last);
  } else {
    text += "    Not synchronized";
  }
  if (!console.bServerConnected()) text += "    Not connected";
  return text;
}

Refusal fnNotConnectedRefusal() { return {"Conneting", "No server connected!!"}; }

std::optional<std::string> fnServerSettingToStore(std::string_view typed) {
  const ServerList list = fnReadServerList(typed);
  if (!list.error.empty()) return std::nullopt;
  // Stores the list rewritten from its parsed servers rather than the text as typed.
  return fnServerListText(list.servers);
}

Refusal fnBadServerNameRefusal(std::string_view typed) {
  return {"Preferences", fnBadServerListText(typed)};
}

std::string fnHelpMissingText(std::optional<int> context) {
  // Context 12 gives "The help holds no topic 12."; without a context the file itself is reported.
  if (context) return "The help holds no topic " + std::to_string(*context) + ".";
  return "The help file " + std::string(kHelpFileName) + " is not installed beside the console.";
}

}  // namespace tessary
