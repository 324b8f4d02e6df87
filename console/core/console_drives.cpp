#include "console/core/console.h"

namespace tessary {

const DriveAssignment* TConsole::fnFindRow(std::int64_t id) const {
  for (const DriveAssignment& row : table_.Rows()) {
    if (row.netdriveid == id) return &row;
  }
  return nullptr;
}

void TConsole::fnEditDrive(std::int64_t id, const NewAssignment& assignment) {
  if (!shown_) return;
  NewAssignment sent = assignment;
  sent.for_group = shown_->kind == NodeKind::kGroup;
  sent.name = shown_->text;
  const bool done = api_.fnEditDrive(std::to_string(id), sent);
  fnAddMessage(done ? EntryKind::kSuccess : EntryKind::kError, *fnOutcomeText(ServerRequest::kEditDrive, done));
  if (!done) return;
  fnLoadUsersAndGroups(false);
  if (shown_) fnShowNetworkDrives(*shown_);
}

std::string TConsole::fnUserDriveAnswer(const std::string& user) {
  return api_.fnDrivesByUser(user).value_or("");
}

std::optional<EffectiveDrives> TConsole::fnEffectiveDrives(const std::string& user) {
  const std::optional<std::string> answer = api_.fnDrivesByUser(user);
  fnAddMessage(answer ? EntryKind::kSuccess : EntryKind::kError,
               *fnOutcomeText(ServerRequest::kDrivesByUser, answer.has_value()));
  if (!answer) return std::nullopt;
  return tessary::fnEffectiveDrives(user, *answer);
}

}  // namespace tessary
