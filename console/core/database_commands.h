#pragma once
// The commands on the store as a whole: clear it, export it to a file, import such a file. Each
// returns what is to be asked or refused, so a window and the command line can both run them; the
// outcome goes to the console's message list.
//
// Before a clear and before an import the current content of the server is read afresh and written
// to a timestamped backup file (an export file, readable by the user alone) in the backup folder,
// and the message list names it: a clear or a mistaken import can be undone by importing it. When
// the backup cannot be made, nothing is sent.
//
// Like TConsole, not thread-safe: one command at a time, on any one thread.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/core/console.h"
#include "console/core/export_file.h"
#include "console/core/refusal.h"

namespace tessary {

// An export file read for importing.
struct ImportPlan {
  std::string path;
  std::vector<ImportLine> lines;  // the non-empty ones
};

class TDatabaseCommands {
 public:
  // `server_name` names the server in the import's question; `backup_folder` gives the folder of
  // the backups (ending with a separator) and may throw EInOutError.
  TDatabaseCommands(TConsole& console, TServerApi& api, std::function<std::string()> server_name,
                    std::function<std::string()> backup_folder);

  // The first step of all three: "No server connected!!" while the last request failed.
  std::optional<Refusal> fnRefusal() const;

  // Clearing, after Yes to the question: backup, the clear request, then a full synchronisation and
  // "Clear Data Base: OK"; or the error entries. True when the store was cleared.
  static Question fnClearQuestion();
  bool fnClear();

  // Exporting, after the save dialog: "The database is empty" when the table holds no row (no file
  // is written then). fnExport writes every row of the table to `path`, readable by the user alone,
  // and adds "Export: OK", or "Export: <n> ERROR" when the last synchronisation left n rows out.
  // True when nothing was left out. A file that cannot be written throws EInOutError (its text is
  // shown; no entry is added).
  std::optional<Refusal> fnExportRefusal() const;
  bool fnExport(const std::string& path);

  // Importing: the file read (EInOutError when it cannot be), the question naming its lines and the
  // server, then after Yes: backup, one add request per line, a full synchronisation, the summary.
  // Lines that cannot be read fail on their own and are never sent; lines equal to an assignment on
  // the server (fnAssignmentKey) are passed over and counted apart. True when no line failed.
  static ImportPlan fnReadImport(const std::string& path);
  Question fnImportQuestion(const ImportPlan& plan) const;
  bool fnImport(const ImportPlan& plan);

 private:
  // Reads the server's assignments afresh and writes them to a new backup file. The rows, or
  // nullopt (with an error entry) when the backup could not be made whole.
  std::optional<std::vector<DriveAssignment>> Backup(const std::string& before);

  TConsole& console_;
  TServerApi& api_;
  // The server the import's question names: of a list, the one in use.
  std::string ImportTarget() const;

  std::function<std::string()> server_name_;
  std::function<std::string()> backup_folder_;
};

}  // namespace tessary
