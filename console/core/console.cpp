/*
 * Holds the state behind a front end and runs its commands. A change goes out through the server
 * API, its outcome becomes message entries, and the data is then read again instead of being
 * patched locally. fnLoadUsersAndGroups is the centre of this: it refills the table and, on a full
 * load, the tree, while fnShowNetworkDrives derives the shown list from the table. A failed load
 * marks the view stale until a full one succeeds.
 */
#include "console/core/console.h"

#include <algorithm>
#include <utility>

namespace tessary {
namespace {

InfoPanel DefaultInfoPanel() { return {InfoPicture::kDefault, "Velmora", "is a utility for managing network drives.", "", ""}; }

// The rows of another kind than the node's that carry its name: the server's delete takes them too.
std::size_t CountOtherKindRows(const TAssignmentTable& table, const NodeRef& node) {
  const std::int64_t own_kind = node.kind == NodeKind::kGroup ? 1 : 0;
  // A row counts once even if both its names match. For a group "ops", the rows of ndtype 0 with
  // user name "ops" are counted.
  return static_cast<std::size_t>(std::count_if(table.Rows().begin(), table.Rows().end(), [&](const DriveAssignment& row) {
    return row.ndtype != own_kind && (row.ndusername == node.text || row.ndgroupname == node.text);
  }));
}

}  // namespace

TConsole::TConsole(TServerApi& api) : api_(api), info_(DefaultInfoPanel()) {}

void TConsole::fnAddMessage(EntryKind kind, std::string text) {
  messages_.push_back(MessageEntry{kind, std::move(text), std::time(nullptr)});
}

bool TConsole::fnReport(const RequestResult& result) {
  const bool done = result.fniDone();
  // A request may have no outcome text; its failure still leaves the entry with the reason.
  if (const std::optional<std::string> outcome = fnOutcomeText(result.request, done)) {
    fnAddMessage(done ? EntryKind::kSuccess : EntryKind::kError, *outcome);
  }
  if (!done) fnAddMessage(EntryKind::kError, fnFaultText(result));
  return done;
}

bool TConsole::fnReportChange(const RequestResult& result, Reload reload) {
  // The result describes the change alone: a reload that fails adds its own entries but does not
  // turn it false.
  const bool go_on = result.fault != RequestFault::kCancelled;
  if (reload == Reload::kAllBeforeReport && go_on) fnLoadUsersAndGroups(true);
  const bool done = fnReport(result);
  if (!go_on) return done;
  if (reload == Reload::kAll) {
    fnLoadUsersAndGroups(true);
  } else if (reload == Reload::kShownList) {
    fnLoadUsersAndGroups(false);
    // The reload may just have failed and cleared shown_ through MarkStale.
    if (shown_) fnShowNetworkDrives(*shown_);
  }
  return done;
}

void TConsole::ResetShown() {
  shown_.reset();
  list_rows_.clear();
  info_ = DefaultInfoPanel();
}

// The tree keeps its fixed nodes, so the commands that add below them keep working; nothing is shown,
// so no command acts on a list that may no longer match the server.
void TConsole::MarkStale() {
  stale_ = true;
  tree_.fnReset();
  ResetShown();
}

void TConsole::fnLoadUsersAndGroups(bool bReloadGUI) {
  if (bReloadGUI) {
    ResetShown();
    tree_.fnReset();
  }
  const RequestResult answer = api_.fnReadAll();
  // A failed read empties the tree and the list but leaves the table with its earlier rows, since
  // nothing has been replaced yet.
  if (!answer.fniDone()) {
    fnReport(answer);
    MarkStale();
    return;
  }
  table_.fnReplace({});  // the answer replaces it: no need to hold both at once
  AssignmentRows read = fnReadAssignmentRows(answer.body);
  if (bReloadGUI) {
    // Runs before the table takes the rows: fnReplace sorts them by group name, which would lose
    // the order of arrival that the tree follows.
    for (const DriveAssignment& row : read.rows) {
      const bool user = row.ndtype == 0;
      tree_.fnAdd(user ? NodeKind::kUser : NodeKind::kGroup, user ? row.ndusername : row.ndgroupname, row.netdriveid);
    }
    stale_ = false;
  }
  table_.fnReplace(std::move(read.rows));
  for (const std::string& piece : read.unreadable) {
    fnAddMessage(EntryKind::kWarning, "Synchronize with server: the row of " + piece + " cannot be read");
  }
  unreadable_rows_ = read.unreadable.size();
  const bool whole = read.unreadable.empty();
  // Unreadable rows make the outcome an error and keep the old synchronisation time, yet the
  // readable rows stay in use and the view is not marked stale.
  fnAddMessage(whole ? EntryKind::kSuccess : EntryKind::kError, *fnOutcomeText(ServerRequest::kReadAll, whole));
  if (whole) last_synchronized_ = std::time(nullptr);
}

void TConsole::fnShowNetworkDrives(const NodeRef& node) {
  const bool group = node.kind == NodeKind::kGroup;
  DriveList list = fnBuildDriveList(table_.fnRowsOf(node.text, group), group, node.text);
  for (std::string& warning : list.warnings) fnAddMessage(EntryKind::kWarning, std::move(warning));
  order_.fnApply(list.rows);
  list_rows_ = std::move(list.rows);
  // When fnReportChange calls, `node` is *shown_ itself, so shown_ must not be reset earlier in
  // this method.
  shown_ = node;
  // The count comes from list_rows_ because list.rows has been moved from.
  info_ = InfoPanel{group ? InfoPicture::kGroup : InfoPicture::kUser, group ? "GROUP NAME :" : "USER NAME :", node.text,
                    "Network Drives : " + std::to_string(list_rows_.size()),
                    group ? "" : fnUserLogonSummary(logon_reports_, node.text)};
}

void TConsole::fnOpenNode(const NodeRef& node) {
  if (tree_.fnFind(node)) fnShowNetworkDrives(node);
}

// Sorts the rows already shown; neither the table nor the server is read.
void TConsole::fnSortByColumn(DriveColumn column) {
  order_.fnClick(column);
  order_.fnApply(list_rows_);
}

TreeMenu TConsole::fnTreeMenu(const std::optional<NodeRef>& selected) const {
  TreeMenu menu;
  if (!selected) return menu;
  switch (selected->kind) {
    case NodeKind::kRoot:
      menu.add_user = menu.add_group = true;
      break;
    case NodeKind::kUsersFolder:
    case NodeKind::kUser:
      menu.add_user = true;
      menu.delete_shown = menu.consolidate_shown = true;
      // On the folder node the items are visible but disabled.
      menu.delete_enabled = menu.consolidate_enabled = selected->kind == NodeKind::kUser;
      menu.delete_caption = "Delete user";
      menu.delete_kind = NodeKind::kUser;
      break;
    case NodeKind::kGroupsFolder:
    case NodeKind::kGroup:
      menu.add_group = true;
      menu.delete_shown = true;
      menu.delete_enabled = selected->kind == NodeKind::kGroup;
      menu.delete_caption = "Delete group";
      menu.delete_kind = NodeKind::kGroup;
      break;
  }
  return menu;
}

std::optional<Question> TConsole::fnAskDeleteObject(const NodeRef& node) {
  const TreeNode* found = tree_.fnFind(node);
  if (!found) return std::nullopt;
  // A node added in this run goes without asking the server, unless it has got assignments since.
  if (!found->first_id && table_.fnRowsOf(node.text, node.kind == NodeKind::kGroup).empty()) {
    // Clears the list first if it belongs to this node, so no list stays shown for a node the tree
    // has lost.
    if (shown_ && shown_->kind == node.kind && shown_->text == node.text) ResetShown();
    tree_.fnRemove(node);
    return std::nullopt;
  }
  // The two bytes are the inverted question mark in UTF-8. The literal is split because \xBF would
  // otherwise take the D of "Do" as another hex digit.
  std::string text = "\xC2\xBF" "Do you want delete \"" + node.text + "\"?";
  if (const std::size_t others = CountOtherKindRows(table_, node); others != 0) {
    text += std::string("\n\nThe server also deletes the ") + std::to_string(others) +
            (node.kind == NodeKind::kGroup ? " user" : " group") + " assignment(s) of the same name.";
  }
  return Question{"Delete Item", text};
}

// Only the name is sent, not the kind, which is why fnAskDeleteObject warns of rows of the other
// kind.
void TConsole::fnDeleteObject(const NodeRef& node) { fnReportChange(api_.fnDeleteObject(node.text), Reload::kAll); }

Question TConsole::fnDeleteDriveQuestion() { return {"Delete Item", "\xC2\xBF" "Do you want delete this item?"}; }

void TConsole::fnDeleteDrive(const std::string& id) { fnReportChange(api_.fnDeleteDrive(id), Reload::kShownList); }

void TConsole::fnAddDrive(const NewAssignment& assignment) {
  if (!shown_) return;
  NewAssignment sent = assignment;
  sent.for_group = shown_->kind == NodeKind::kGroup;
  sent.name = shown_->text;
  fnReportChange(api_.fnAddDrive(sent), Reload::kShownList);
}

std::optional<std::string> TConsole::fnAddObject(NodeKind kind, const std::string& name) {
  // The missing id marks the node as local, which lets fnAskDeleteObject remove it without a
  // request.
  if (!tree_.fnAdd(kind, name, std::nullopt)) return kind == NodeKind::kUser ? "User already exists" : "Group already exists";
  return std::nullopt;
}

}  // namespace tessary
