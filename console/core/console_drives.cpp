/*
 * Finds a row by id, edits an assignment and asks the server for a user's drives, with the same
 * reporting and reloading as the other commands.
 */
#include "console/core/console.h"

namespace tessary {

// The pointer leads into the table and holds only until the next load.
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
  fnReportChange(api_.fnEditDrive(std::to_string(id), sent), Reload::kShownList);
}

std::string TConsole::fnUserDriveAnswer(const std::string& user) {
  const RequestResult answer = api_.fnDrivesByUser(user);
  return answer.fniDone() ? answer.body : "";
}

std::optional<EffectiveDrives> TConsole::fnEffectiveDrives(const std::string& user) {
  const RequestResult answer = api_.fnDrivesByUser(user);
  if (!fnReport(answer)) return std::nullopt;
  // Qualified because the member of the same name hides the free function.
  return tessary::fnEffectiveDrives(user, answer.body);
}

}  // namespace tessary
