/*
 * Carries out the three commands on the whole store: clear, export and import. Clear and import
 * both go through Backup, which reads the server's rows, writes them to a new file and yields
 * nothing on failure, so a change request goes out only once a complete backup exists. Import also
 * uses the rows Backup returns to recognise lines the server already has. Export takes the rows of
 * the console's loaded table instead. Outcomes become message entries in the console, and the
 * returned bool tells the caller whether everything went through.
 */
#include "console/core/database_commands.h"

#include <algorithm>
#include <set>
#include <utility>

#include "protocol/server_list.h"

#include "system/errors.h"
#include "system/file_contents.h"
#include "system/file_system.h"
#include "system/local_time.h"
#include "system/user_file.h"

namespace tessary {
namespace {

constexpr const char* kRefusalCaption = "Conneting";

// Zero takes the plural: 1 gives "1 row", 0 gives "0 rows".
std::string Count(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "backup-YYYYMMDD-HHMMSS.db", with "-2", "-3", ... when that name is taken; made, never replaced.
std::string WriteBackupFile(const std::string& folder, std::string_view text) {
  const std::tm local = fnLocalTime(std::time(nullptr));
  char stamp[32] = {};
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  // A second backup within the same second finds the plain name taken and gets "-2".
  for (int attempt = 1;; ++attempt) {
    const std::string path =
        folder + "backup-" + stamp + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + ".db";
    const PathKind kind = fnPathKind(path);
    // A path whose kind cannot be told is not skipped: creating the file then succeeds or throws
    // the real error. The 100th name is tried even when taken, so the search cannot run forever.
    if (kind != PathKind::kNone && kind != PathKind::kUnknown && attempt < 100) continue;
    fnCreateUserOnlyFile(path, text);
    return path;
  }
}

}  // namespace

TDatabaseCommands::TDatabaseCommands(TConsole& console, TServerApi& api, std::function<std::string()> server_name,
                                     std::function<std::string()> backup_folder)
    : console_(console), api_(api), server_name_(std::move(server_name)), backup_folder_(std::move(backup_folder)) {}

std::optional<Refusal> TDatabaseCommands::fnRefusal() const {
  if (console_.bServerConnected()) return std::nullopt;
  return Refusal{kRefusalCaption, "No server connected!!"};
}

std::optional<std::vector<DriveAssignment>> TDatabaseCommands::Backup(const std::string& before) {
  const std::string failed = "Backup before " + before + ": ERROR";
  const RequestResult answer = api_.fnReadAll();
  if (!answer.fniDone()) {
    console_.fnAddMessage(EntryKind::kError,
                          failed + " (the server's assignments could not be read: " + fnFaultText(answer) + ")");
    return std::nullopt;
  }
  AssignmentRows read = fnReadAssignmentRows(answer.body);
  // Rows that cannot be read would be missing from the file, and a clear would then lose them for
  // good, so one such row stops the command.
  if (!read.unreadable.empty()) {
    console_.fnAddMessage(EntryKind::kError,
                          failed + " (" + Count(read.unreadable.size(), "row", "rows") + " of the server cannot be read)");
    return std::nullopt;
  }
  // The folder callback runs inside the try because it may throw EInOutError as well as the write.
  try {
    const std::string path = WriteBackupFile(backup_folder_(), fnExportText(read.rows));
    console_.fnAddMessage(EntryKind::kSuccess, "Backup before " + before + ": " + path);
  } catch (const EInOutError& error) {
    console_.fnAddMessage(EntryKind::kError, failed + " (" + error.what() + ")");
    return std::nullopt;
  }
  // The move is spelled out because a member of a local variable would otherwise be copied into
  // the result.
  return std::move(read.rows);
}

// The literal is split after \xBF because the "D" that follows is a hex digit and would be read as
// part of the escape.
Question TDatabaseCommands::fnClearQuestion() { return {"Clear DB", "\xC2\xBF" "Do you want clear all database?"}; }

bool TDatabaseCommands::fnClear() {
  // Tests whether there is a result, not whether it has rows: an empty store gives an empty vector
  // and the clear goes on.
  if (!Backup("clear")) return false;
  return console_.fnReportChange(api_.fnClearStore(), TConsole::Reload::kAllBeforeReport);
}

std::optional<Refusal> TDatabaseCommands::fnExportRefusal() const {
  if (!console_.Table().Rows().empty()) return std::nullopt;
  return Refusal{kRefusalCaption, "The database is empty"};
}

bool TDatabaseCommands::fnExport(const std::string& path) {
  // Written before any entry is added, so a throw leaves the message list untouched. With 3
  // unreadable rows the file still holds all the others, the entry reads "Export: 3 ERROR" and the
  // result is false.
  fnWriteUserOnlyFile(path, fnExportText(console_.Table().Rows()));
  const std::size_t left_out = console_.UnreadableRows();
  if (left_out == 0) {
    console_.fnAddMessage(EntryKind::kSuccess, "Export: OK");
    return true;
  }
  console_.fnAddMessage(EntryKind::kError, "Export: " + std::to_string(left_out) + " ERROR");
  return false;
}

// Only a file that cannot be read throws. A malformed line stays in the plan with its fault, and
// fnImport reports it.
ImportPlan TDatabaseCommands::fnReadImport(const std::string& path) {
  const std::optional<std::string> bytes = fnReadFileIfExists(path);
  if (!bytes) throw EInOutError("Unable to read " + path + ": no such file");
  return ImportPlan{path, fnReadExportFile(*bytes)};
}

std::string TDatabaseCommands::ImportTarget() const {
  // Of a list, the one server the lines go to; the servers share one store.
  const std::string in_use = api_.ServerInUse();
  const std::vector<std::string> servers = fnReadServerList(server_name_()).servers;
  // When the server in use is not in the configured list, the question shows the configured text
  // as it stands.
  return std::find(servers.begin(), servers.end(), in_use) != servers.end() ? in_use : server_name_();
}

Question TDatabaseCommands::fnImportQuestion(const ImportPlan& plan) const {
  return {"Import data base", "\xC2\xBF" "Do you want import the " + Count(plan.lines.size(), "line", "lines") +
                                  " of \"" + plan.path + "\" into the server \"" + ImportTarget() + "\"?"};
}

// Of five lines, one malformed, one already on the server, one rejected and two accepted, failed
// ends at 2 and skipped at 1: the summary is "Import: 2 ERROR" and the result false. Skipped lines
// alone still give "Import: OK".
bool TDatabaseCommands::fnImport(const ImportPlan& plan) {
  const std::optional<std::vector<DriveAssignment>> present = Backup("import");
  if (!present) return false;
  std::set<AssignmentKey> known;
  for (const DriveAssignment& row : *present) known.insert(fnAssignmentKey(row));

  std::size_t failed = 0;
  std::size_t skipped = 0;
  for (const ImportLine& line : plan.lines) {
    if (line.fault) {
      console_.fnAddMessage(EntryKind::kError,
                            "Import: line " + std::to_string(line.number) + " is not an assignment (" + *line.fault + ")");
      ++failed;
      continue;
    }
    const AssignmentKey key = fnAssignmentKey(line.pairs);
    if (known.contains(key)) {
      ++skipped;
      continue;
    }
    const RequestResult sent = api_.fnReplay(line.pairs);
    // Checked before the ordinary failure, which would only count the line and go on sending the
    // rest. Lines accepted earlier stay on the server.
    if (sent.fault == RequestFault::kCancelled) {
      console_.fnReport(sent);
      console_.fnAddMessage(EntryKind::kError, "Import: cancelled at line " + std::to_string(line.number) +
                                                   "; the lines after it were not sent");
      return false;
    }
    if (!console_.fnReport(sent)) {
      ++failed;
      continue;
    }
    // Added only after success: a repeat of an accepted line is skipped, while a repeat of a
    // rejected one is sent again.
    known.insert(key);
  }
  console_.fnLoadUsersAndGroups(true);
  if (skipped != 0) {
    console_.fnAddMessage(EntryKind::kWarning,
                          "Import: " + Count(skipped, "line equals an assignment", "lines equal assignments") +
                              " already on the server, not sent again");
  }
  if (failed == 0) {
    console_.fnAddMessage(EntryKind::kSuccess, "Import: OK");
    return true;
  }
  console_.fnAddMessage(EntryKind::kError, "Import: " + std::to_string(failed) + " ERROR");
  return false;
}

}  // namespace tessary
