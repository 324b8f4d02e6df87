#pragma once
// The console's state and commands, free of any window toolkit: the in-memory assignment table, the
// tree's content, the shown user's or group's assignment list, the info panel and the message list.
// A front end draws what this object holds and passes on what the administrator does; it shows the
// questions that the commands return and reports the answer back.
//
// Commands run synchronously on the calling thread and may block for as long as a request takes. The
// object is not thread-safe: a front end may run a command on another thread provided it touches the
// object from no other thread until that command has returned.

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/core/assignment_rows.h"
#include "console/core/drive_list.h"
#include "console/core/effective_drives.h"
#include "console/core/logon_results.h"
#include "console/core/message_log.h"
#include "console/core/server_api.h"
#include "console/core/user_tree.h"

namespace tessary {

enum class InfoPicture { kDefault, kUser, kGroup };

struct InfoPanel {
  InfoPicture picture = InfoPicture::kDefault;
  std::string category;  // lblInfoCategoria
  std::string desc01;    // lblInfoDesc01, in bold
  std::string desc02;    // lblInfoDesc02
  std::string desc03;    // lblInfoDesc03
};

// What the tree's context menu offers for the selected node.
struct TreeMenu {
  bool add_user = false;
  bool add_group = false;
  bool delete_shown = false;
  bool delete_enabled = false;
  std::string delete_caption = "Delete";
  // The kind of node the item deletes, so "Delete user" and "Delete group" carry its icon; none for
  // "Delete".
  std::optional<NodeKind> delete_kind;
  bool consolidate_shown = false;
  bool consolidate_enabled = false;
};

// A question for the administrator: Yes and No, No the default.
struct Question {
  std::string caption;
  std::string text;
};

class TConsole {
 public:
  explicit TConsole(TServerApi& api);

  // ---- What the window shows.
  const TUserTree& Tree() const { return tree_; }
  const TAssignmentTable& Table() const { return table_; }
  const std::vector<MessageEntry>& Messages() const { return messages_; }
  const InfoPanel& Info() const { return info_; }
  // The shown user or group: its name (sCurUserOrGroup) and kind; nothing shown after every full
  // synchronisation and every failed one.
  const std::optional<NodeRef>& Shown() const { return shown_; }
  const std::vector<DriveListRow>& ListRows() const { return list_rows_; }
  const TDriveListOrder& ListOrder() const { return order_; }
  bool bServerConnected() const { return api_.bServerConnected(); }
  TServerApi& Api() { return api_; }
  const TServerApi& Api() const { return api_; }
  // The rows of the last list answer that could not be read (the table lacks them).
  std::size_t UnreadableRows() const { return unreadable_rows_; }
  // True from a failed synchronisation until the next successful full one: the tree holds its fixed
  // nodes only and nothing is shown.
  bool ViewStale() const { return stale_; }
  // When the last synchronisation succeeded.
  std::optional<std::time_t> LastSynchronized() const { return last_synchronized_; }
  // The commands on the shown list: adding needs a shown user or group; deleting, copying and
  // opening need a selected row as well.
  bool fniCanAddDrive() const { return shown_.has_value(); }
  TreeMenu fnTreeMenu(const std::optional<NodeRef>& selected) const;

  // ---- Operations the other commands build on.
  // Reads every assignment from the server into the table. With `bReloadGUI` also rebuilds the tree
  // (one node per name, in the order of first arrival) and forgets the shown user or group.
  void fnLoadUsersAndGroups(bool bReloadGUI);
  void fnAddMessage(EntryKind kind, std::string text);
  // Adds the outcome entry of a request, and after a failed one a second entry with its reason.
  // True when it succeeded.
  bool fnReport(const RequestResult& result);
  // What a change is followed by, whether it succeeded or not (a failed change may still have been
  // made): reading the table again and showing the shown list anew; a full synchronisation; or a
  // full synchronisation that comes before the change's entries. Nothing follows a cancelled one.
  enum class Reload { kShownList, kAll, kAllBeforeReport };
  // The entries of a change that was sent, and what follows it. True when it succeeded.
  bool fnReportChange(const RequestResult& result, Reload reload);
  bool fniExisteUserGroup(std::string_view text) const { return tree_.fniExisteUserGroup(text); }
  // Fills the list with the assignments of a user or group from the table and sets the info panel;
  // duplicates add their warnings to the message list each time.
  void fnShowNetworkDrives(const NodeRef& node);

  // ---- Commands.
  // Double click (or Enter) on a node: shows a user's or group's assignments; other nodes do nothing.
  void fnOpenNode(const NodeRef& node);
  // A click on a list column header.
  void fnSortByColumn(DriveColumn column);

  // Deleting a user or group, step one: nullopt when there is nothing to ask (the node was only
  // local and is now removed, or is no user or group); else the question to put.
  std::optional<Question> fnAskDeleteObject(const NodeRef& node);
  // Step two, after Yes: sends the delete request; on success a full synchronisation follows.
  void fnDeleteObject(const NodeRef& node);

  // Deleting an assignment of the shown list, after Yes to fnDeleteDriveQuestion.
  static Question fnDeleteDriveQuestion();
  void fnDeleteDrive(const std::string& id);

  // Adding an assignment to the shown user or group, from the assignment dialog's values (its kind
  // and name are the shown node's, whatever `assignment` holds); on success the table is read again
  // and the list shown anew. Does nothing while nothing is shown.
  void fnAddDrive(const NewAssignment& assignment);

  // A user or group picked from the directory: added under "Users" or "Groups" unless the name is
  // in the tree already; then the text of the refusal ("User already exists") is returned.
  std::optional<std::string> fnAddObject(NodeKind kind, const std::string& name);

  // ---- Changing an assignment and the effective drives (console_drives.cpp).
  // The table's row with this id, if any.
  const DriveAssignment* fnFindRow(std::int64_t id) const;
  // Changes the assignment `id` of the shown user or group to the dialog's values (the server keeps
  // the id); on success the table is read again and the list shown anew. Does nothing while nothing
  // is shown.
  void fnEditDrive(std::int64_t id, const NewAssignment& assignment);
  // The drive list answer the logon client of `user` would get now; empty when the request failed.
  // Adds no message: the dialog asks it only to warn of letters in use.
  std::string fnUserDriveAnswer(const std::string& user);
  // What the logon client of `user` does at the next logon; nullopt when the request failed. The
  // outcome goes to the message list.
  std::optional<EffectiveDrives> fnEffectiveDrives(const std::string& user);

  // ---- The logon clients' reports (console_logon_results.cpp).
  // "Synchronize with server": the full synchronisation and, when it succeeded, the logon reports,
  // read quietly: a server that keeps none (an older one answers nothing, others an error status),
  // or an answer that cannot be read, adds no entry and leaves the connection flag as the
  // synchronisation set it. When users newly had a failed drive since the previous synchronisation
  // (TFailedLogonWatch) a warning entry says how many.
  void fnSynchronize();
  // The "Logon results" view's command: reads the reports anew, with its outcome in the message
  // list ("Logon results: OK" or ERROR and why). False when they could not be read; the view then
  // keeps the rows it had.
  bool fnLoadLogonResults();
  // The users whose last logon had a failed drive, one row per drive, newest first (fnFailedLogonRows).
  const std::vector<LogonResultRow>& LogonResults() const { return logon_rows_; }
  // Double click on a row of the view: shows `user`, after adding it under "Users" when no node has
  // it (a user whose drives all come from groups).
  void fnOpenLogonUser(const std::string& user);

 private:
  void ResetShown();
  void MarkStale();

  TServerApi& api_;
  TUserTree tree_;
  TAssignmentTable table_;
  std::vector<MessageEntry> messages_;
  InfoPanel info_;
  std::optional<NodeRef> shown_;
  std::vector<DriveListRow> list_rows_;
  TDriveListOrder order_;
  bool stale_ = false;
  std::size_t unreadable_rows_ = 0;
  std::optional<std::time_t> last_synchronized_;
  std::vector<StoredLogonReport> logon_reports_;
  std::vector<LogonResultRow> logon_rows_;
  TFailedLogonWatch failed_logons_;
};

}  // namespace tessary
