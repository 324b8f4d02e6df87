/*
 * Shows one user's drive rows in a read-only table under a summary line. The constructor copies
 * the texts out of the given data into a standard item model, so the data need not outlive the
 * call. Each row's look is decided from whether it connects and whether its ID cell is empty. The
 * column count, headings and cell order come from the core header, and the widths here must follow
 * the same order.
 */
#include "console/qt/effective_drives_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include "console/qt/console_icons.h"

namespace tessary {
namespace {

// Pixel widths in column order, 710 in total, which fits the 760-pixel starting width. Extra
// entries would not compile, but missing ones would silently become 0.
constexpr int kColumnWidths[kEffectiveColumnCount] = {50, 250, 130, 50, 230};

}  // namespace

TfrmEffectiveDrives::TfrmEffectiveDrives(QWidget* owner, const EffectiveDrives& drives) : QDialog(owner) {
  setObjectName("frmEffectiveDrives");
  setWindowTitle("Effective drives of " + QString::fromStdString(drives.user));

  auto* summary = new QLabel(QString::fromStdString(drives.summary), this);
  summary->setObjectName("lblSummary");
  summary->setWordWrap(true);

  auto* model = new QStandardItemModel(0, kEffectiveColumnCount, this);
  for (int column = 0; column < kEffectiveColumnCount; ++column) {
    model->setHorizontalHeaderItem(column, new QStandardItem(kEffectiveColumns[column]));
  }
  const QIcon drive_icon = fnConsoleIcon(ConsoleIcon::kDrive);
  const QIcon other_icon = fnConsoleIcon(ConsoleIcon::kWarning);
  const QColor greyed = palette().color(QPalette::Disabled, QPalette::Text);
  for (const EffectiveDriveRow& row : drives.rows) {
    // Three looks follow from this: a row that connects gets the drive icon; one that does not
    // connect but has an ID gets the warning icon; one with neither is greyed and has no icon.
    const bool free_letter = !row.connects && row.cells[static_cast<int>(EffectiveColumn::kId)].empty();
    QList<QStandardItem*> cells;
    for (const std::string& cell : row.cells) {
      auto* item = new QStandardItem(QString::fromStdString(cell));
      item->setEditable(false);
      if (free_letter) item->setForeground(greyed);
      cells.append(item);
    }
    if (!free_letter) cells.front()->setIcon(row.connects ? drive_icon : other_icon);
    // The model takes ownership of the row's items, so they are not deleted here.
    model->appendRow(cells);
  }

  auto* view = new QTreeView(this);
  view->setObjectName("lvEffectiveDrives");
  view->setAccessibleName("Effective drives");
  view->setModel(model);
  view->setRootIsDecorated(false);
  view->setUniformRowHeights(true);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setAllColumnsShowFocus(true);
  for (int column = 0; column < kEffectiveColumnCount; ++column) view->setColumnWidth(column, kColumnWidths[column]);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* close = buttons->addButton("&Close", QDialogButtonBox::AcceptRole);
  close->setObjectName("btnClose");
  close->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary);
  layout->addWidget(view, 1);
  layout->addWidget(buttons);
  // This is a starting size and not a fixed one; the table has the layout's stretch and takes the
  // extra height when the window grows.
  resize(760, 520);
}

}  // namespace tessary
