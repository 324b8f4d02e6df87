// The main window's commands on the store as a whole ("Data&base" menu), "Get client
// application..." and the help commands.
#include <QAction>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>

#include "console/core/client_application.h"
#include "console/core/console_settings.h"
#include "console/core/data_folder.h"
#include "console/core/database_commands.h"
#include "console/core/help_topics.h"
#include "console/core/window_rules.h"
#include "console/qt/help_viewer.h"
#include "console/qt/main_window.h"
#include "console/qt/message_boxes.h"
#include "system/errors.h"

namespace tessary {
namespace {

// The first entry is the filter Qt preselects; the second lets a file with another extension be
// picked.
const QStringList kDatabaseFilters = {kDatabaseFilterName, "All files (*.*)"};

// A file dialog of the window, found by its object name; its size can be changed. The widget-based
// dialog everywhere, so that the export's note about passwords is always shown.
void SetUpFileDialog(QFileDialog& dialog, const char* name, QFileDialog::AcceptMode mode, const QStringList& filters,
                     const QString& suffix, const QString& proposed) {
  dialog.setObjectName(name);
  // This option comes before the other properties because it decides which kind of dialog they are
  // applied to. The export also depends on it: it adds its note to the dialog's own grid layout,
  // which only the widget-based dialog has.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(mode);
  // Opening accepts only a file that exists, while saving also accepts a new name.
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setNameFilters(filters);
  // Qt appends the suffix only to a name without a dot: with "db", a typed "backup" becomes
  // "backup.db", but "backup.old" stays as it is.
  dialog.setDefaultSuffix(suffix);
  dialog.selectFile(proposed);
  dialog.setSizeGripEnabled(true);
}

// The chosen file's path, or nothing when the dialog was cancelled.
std::optional<std::string> ChosenFile(QFileDialog& dialog) {
  // exec() blocks until the dialog closes. Both file modes set above allow a single file, so the
  // first entry is the whole choice.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

// The server name and the data folder are handed over as functions, so neither is read here. The
// lambda keeps a reference to `settings`, which must therefore outlive every copy of the returned
// object, including those captured by work on the other thread.
TDatabaseCommands DatabaseCommands(TConsole& console, TConsoleSettings& settings) {
  return TDatabaseCommands(console, console.Api(), [&settings] { return settings.Servidor(); }, fnConsoleDataFolder);
}

}  // namespace

void TfrmMain::ShowHelpContents() { fnShowHelp(this, std::nullopt); }

void TfrmMain::ShowDeployHelp() { fnShowHelp(this, kDeployGpoHelpContext); }

// Refusal and question are both settled on the window thread, before any work starts; anything but
// Yes leaves the store untouched.
void TfrmMain::ClearDatabase() {
  if (busy_) return;
  TDatabaseCommands commands = DatabaseCommands(console_, settings_);
  if (const std::optional<Refusal> refusal = commands.fnRefusal()) return fnShowRefusal(this, *refusal);
  if (!AskYesNo(this, TDatabaseCommands::fnClearQuestion())) return;
  // The lambda owns a copy of `commands`, since this method returns while the work is still
  // running. It is mutable because captured copies are otherwise const.
  fnRunCommand([commands]() mutable { commands.fnClear(); });
}

// Unlike clear and import, the export runs directly on the window thread, so it has to redraw the
// views itself at the end.
void TfrmMain::ExportDatabase() {
  if (busy_) return;
  TDatabaseCommands commands = DatabaseCommands(console_, settings_);
  if (const std::optional<Refusal> refusal = commands.fnRefusal()) return fnShowRefusal(this, *refusal);
  QFileDialog dialog(this, kExportDialogTitle);
  SetUpFileDialog(dialog, "sdExportDatabase", QFileDialog::AcceptSave, kDatabaseFilters, "db", kDatabaseFileName);
  // The file carries the connection passwords in clear: say so where the name is chosen.
  auto* note = new QLabel(kExportPasswordNote, &dialog);
  note->setObjectName("lblExportHoldsPasswords");
  note->setWordWrap(true);
  // rowCount() is the index just past the last row, so the note gets a new row at the bottom; the
  // span of -1 stretches it to the right edge.
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) grid->addWidget(note, grid->rowCount(), 0, 1, -1);
  const std::optional<std::string> path = ChosenFile(dialog);
  if (!path) return;
  // A second check, made only once a file name is chosen and before anything is written to it.
  if (const std::optional<Refusal> empty = commands.fnExportRefusal()) return fnShowRefusal(this, *empty);
  try {
    commands.fnExport(*path);
  } catch (const EInOutError& error) {
    QMessageBox::critical(this, "Error", QString::fromUtf8(error.what()));
    return;
  }
  fnRefreshViews();
}

// The file is read before the question is asked, because the question's text is built from the
// plan. A file that cannot be read ends the command before anything is imported.
void TfrmMain::ImportDatabase() {
  if (busy_) return;
  TDatabaseCommands commands = DatabaseCommands(console_, settings_);
  if (const std::optional<Refusal> refusal = commands.fnRefusal()) return fnShowRefusal(this, *refusal);
  QFileDialog dialog(this, kImportDialogTitle);
  SetUpFileDialog(dialog, "odImportDatabase", QFileDialog::AcceptOpen, kDatabaseFilters, "db", kDatabaseFileName);
  const std::optional<std::string> path = ChosenFile(dialog);
  if (!path) return;
  ImportPlan plan;
  try {
    plan = TDatabaseCommands::fnReadImport(*path);
  } catch (const EInOutError& error) {
    QMessageBox::critical(this, "Error", QString::fromUtf8(error.what()));
    return;
  }
  if (!AskYesNo(this, commands.fnImportQuestion(plan))) return;
  // The plan moves into the lambda, which outlives this method. std::function needs a copyable
  // target, so ImportPlan must stay copyable even though it is moved here.
  fnRunCommand([commands, plan = std::move(plan)]() mutable { commands.fnImport(plan); });
}

// Runs on the window thread without fnRunCommand, hence the explicit redraw after the call.
void TfrmMain::SaveClientApplication() {
  if (busy_) return;
  QFileDialog dialog(this, kClientDialogTitle);
  SetUpFileDialog(dialog, "sdClientApp", QFileDialog::AcceptSave, {kClientFilterName}, "exe", kClientFileName);
  const std::optional<std::string> path = ChosenFile(dialog);
  if (!path) return;
  fnSaveClientApplication(console_, *path);
  fnRefreshViews();
}

}  // namespace tessary
