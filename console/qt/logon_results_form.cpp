/*
 * Fills a read-only table from the rows it is given, once, while the dialog is built. Opening a
 * row stores that row's user and accepts the dialog; Close rejects it and leaves the user unset.
 * The caller reads OpenedUser after the dialog has ended.
 */
#include "console/qt/logon_results_form.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include "console/qt/console_icons.h"

namespace tessary {
namespace {

// In pixels, in the order of kLogonResultColumns. They add up to 900, which fits the dialog's
// width of 940.
constexpr int kColumnWidths[kLogonResultColumnCount] = {150, 95, 90, 45, 190, 330};

}  // namespace

TfrmLogonResults::TfrmLogonResults(QWidget* owner, const std::vector<LogonResultRow>& rows) : QDialog(owner) {
  setObjectName("frmLogonResults");
  setWindowTitle("Logon results");

  auto* summary = new QLabel(QString::fromStdString(fnLogonResultsSummary(rows)), this);
  summary->setObjectName("lblSummary");
  summary->setWordWrap(true);

  auto* model = new QStandardItemModel(0, kLogonResultColumnCount, this);
  for (int column = 0; column < kLogonResultColumnCount; ++column) {
    model->setHorizontalHeaderItem(column, new QStandardItem(kLogonResultColumns[column]));
  }
  const QIcon failed_icon = fnConsoleIcon(ConsoleIcon::kWarning);
  for (const LogonResultRow& row : rows) {
    QList<QStandardItem*> cells;
    for (const std::string& cell : row.cells) {
      auto* item = new QStandardItem(QString::fromStdString(cell));
      item->setEditable(false);
      cells.append(item);
    }
    // Needs at least one cell in the row. The model takes over the items with appendRow.
    cells.front()->setIcon(failed_icon);
    model->appendRow(cells);
  }

  auto* view = new QTreeView(this);
  view->setObjectName("lvLogonResults");
  view->setAccessibleName("Logon results");
  view->setModel(model);
  view->setRootIsDecorated(false);
  view->setUniformRowHeights(true);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setAllColumnsShowFocus(true);
  for (int column = 0; column < kLogonResultColumnCount; ++column) view->setColumnWidth(column, kColumnWidths[column]);
  // A double click or Enter opens the row's user.
  connect(view, &QTreeView::activated, this, [this, rows](const QModelIndex& index) {
    // The handler holds its own copy of the rows, because the caller's vector need not outlive the
    // constructor. The view's row number serves as the index into it, which holds as long as
    // nothing sorts or filters the model.
    opened_user_ = rows[static_cast<std::size_t>(index.row())].user;
    accept();
  });

  auto* buttons = new QDialogButtonBox(this);
  // The reject role makes the button box emit rejected, which the connection below turns into the
  // dialog's own reject.
  QPushButton* close = buttons->addButton("&Close", QDialogButtonBox::RejectRole);
  close->setObjectName("btnClose");
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary);
  layout->addWidget(view, 1);
  layout->addWidget(buttons);
  resize(940, 320);
}

}  // namespace tessary
