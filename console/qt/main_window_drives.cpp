// The main window's commands that open the directory pickers, the assignment dialog, the
// effective drives and the logon results.
#include <QAction>
#include <QMessageBox>

#include <memory>

#include "console/core/window_rules.h"
#include "console/qt/add_network_drive_form.h"
#include "console/qt/add_user_form.h"
#include "console/qt/effective_drives_form.h"
#include "console/qt/logon_results_form.h"
#include "console/qt/main_window.h"
#include "console/qt/message_boxes.h"

namespace tessary {

// Connects only after fnRunCommand has accepted the work; otherwise a rejected `then` would fire
// at the end of the command already running. The signal must arrive after this method has
// connected, as one emitted inside fnRunCommand would be missed. The single-shot connection is
// gone once it fires, so `then` may itself start another command without being called again for
// that one.
void TfrmMain::RunThen(std::function<void()> work, std::function<void()> then) {
  if (!fnRunCommand(std::move(work))) return;
  connect(this, &TfrmMain::commandFinished, this, std::move(then), Qt::SingleShotConnection);
}

void TfrmMain::AddFromDirectory(NodeKind kind) {
  if (busy_) return;
  if (!console_.bServerConnected()) return fnShowRefusal(this, fnNotConnectedRefusal());
  // Any kind other than kUser opens the picker for groups.
  TfrmAddUser picker(this, kind == NodeKind::kUser ? DirectoryClass::User : DirectoryClass::Group);
  if (picker.exec() != QDialog::Accepted) return;
  if (const std::optional<std::string> refusal = console_.fnAddObject(kind, picker.sUserGroupName())) {
    QMessageBox::critical(this, "", QString::fromStdString(*refusal));
    return;
  }
  // Redraw first: fnSelectNode finds only nodes the tree already shows, and the new one appears
  // with this refresh.
  fnRefreshViews();
  fnSelectNode({kind, picker.sUserGroupName()});
}

void TfrmMain::AddDrive() {
  if (busy_ || !console_.Shown()) return;
  // A copy, because the shown node may change while the drive list is being fetched.
  const NodeRef node = *console_.Shown();
  if (node.kind != NodeKind::kUser) {
    OpenDriveForm(node, "", std::nullopt);
    return;
  }
  // A user's letters may be given through its groups too: its drive list names them.
  auto answer = std::make_shared<std::string>();
  // The worker fills the string and the window thread reads it after commandFinished. Both lambdas
  // share ownership because this method returns before either is done; the string stays empty if
  // the work never assigns it.
  RunThen([this, node, answer] { *answer = console_.fnUserDriveAnswer(node.text); },
          [this, node, answer] { OpenDriveForm(node, *answer, std::nullopt); });
}

void TfrmMain::EditSelectedDrive() {
  const std::optional<int> row = SelectedListRow();
  if (!row || busy_) return;
  const NodeRef node = *console_.Shown();
  // The id is taken now, while the row number still matches the list; a redraw after the command
  // may move or remove the row.
  const std::int64_t id = console_.ListRows()[static_cast<std::size_t>(*row)].id;
  if (node.kind != NodeKind::kUser) {
    OpenDriveForm(node, "", id);
    return;
  }
  auto answer = std::make_shared<std::string>();
  RunThen([this, node, answer] { *answer = console_.fnUserDriveAnswer(node.text); },
          [this, node, answer, id] { OpenDriveForm(node, *answer, id); });
}

void TfrmMain::OpenDriveForm(const NodeRef& node, const std::string& user_answer,
                             std::optional<std::int64_t> editing_id) {
  // The plan is worked out from the core's present state, not from what was shown when the command
  // was chosen, so it can come back empty.
  const std::optional<DriveFormPlan> plan = fnDriveFormPlan(console_, node, user_answer, editing_id);
  if (!plan) return;  // the view moved on meanwhile, or the row is gone
  TAddNetworkDriveForm form(this, plan->conflict, plan->prefill);
  if (form.exec() != QDialog::Accepted) return;
  // Copied out of the form, which is destroyed when this method returns, possibly before the
  // worker has used the values.
  const NewAssignment assignment = form.Result();
  if (editing_id) {
    fnRunCommand([this, id = *editing_id, assignment] { console_.fnEditDrive(id, assignment); });
  } else {
    fnRunCommand([this, assignment] { console_.fnAddDrive(assignment); });
  }
}

// Works on the node selected in the tree, whereas adding and editing drives use the node the core
// reports as shown.
void TfrmMain::ShowEffectiveDrives() {
  const std::optional<NodeRef> node = SelectedNode();
  if (!node || node->kind != NodeKind::kUser || busy_) return;
  auto drives = std::make_shared<std::optional<EffectiveDrives>>();
  RunThen([this, user = node->text, drives] { *drives = console_.fnEffectiveDrives(user); },
          [this, drives] {
            // Still empty when the command produced no result; then no window opens. Below, the
            // first star reaches the optional and the second its value.
            if (!*drives) return;
            TfrmEffectiveDrives view(this, **drives);
            view.exec();
          });
}

void TfrmMain::ShowLogonResults() {
  if (busy_) return;
  auto loaded = std::make_shared<bool>(false);
  RunThen([this, loaded] { *loaded = console_.fnLoadLogonResults(); },
          [this, loaded] {
            // Starts as false and becomes true only if the load reports success, so a failed load
            // opens nothing.
            if (!*loaded) return;
            TfrmLogonResults view(this, console_.LogonResults());
            view.exec();
            if (!view.OpenedUser()) return;
            // The order matters: the core opens the user, the redraw brings the tree up to date,
            // and only then can the node be selected.
            console_.fnOpenLogonUser(*view.OpenedUser());
            fnRefreshViews();
            fnSelectNode({NodeKind::kUser, *view.OpenedUser()});
          });
}

}  // namespace tessary
