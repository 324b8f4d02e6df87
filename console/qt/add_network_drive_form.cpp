/*
 * Collects a drive letter, a network path and an optional account, and hands them over as one
 * checked value. The constructor builds the page, fills in any existing values, and then wires the
 * letter box to the conflict line, which asks the caller's callback about the chosen letter. The
 * conflict line just informs; it does not block OK. Pressing OK gathers the raw texts and passes
 * them to fnCheckAssignmentForm, which either refuses them, leaving the dialog open, or yields the
 * result that callers read after acceptance.
 */
#include "console/qt/add_network_drive_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <variant>

#include "console/qt/console_icons.h"

namespace tessary {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

QLabel* Picture(ConsoleIcon icon, QWidget* parent) {
  auto* picture = new QLabel(parent);
  picture->setPixmap(fnConsoleIcon(icon).pixmap(32, 32));
  picture->setFixedSize(32, 32);
  return picture;
}

}  // namespace

TAddNetworkDriveForm::TAddNetworkDriveForm(QWidget* owner, ConflictCheck conflict,
                                           const std::optional<AssignmentFormInput>& prefill)
    : QDialog(owner), conflict_(std::move(conflict)) {
  setObjectName("AddNetworkDriveForm");
  setWindowTitle(kAssignmentFormCaption);
  const QFont fixed("Courier New", 9);

  auto* pages = new QTabWidget(this);
  pages->setObjectName("PageControl1");
  auto* page = new QWidget(pages);
  page->setObjectName("TabSheet1");
  pages->addTab(page, "Network Drive");

  auto* heading = new QLabel("Map network drive", page);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);

  cbDrive_ = new QComboBox(page);
  cbDrive_->setObjectName("cbDrive");
  cbDrive_->setAccessibleName("Drive");
  cbDrive_->setFont(fixed);
  cbDrive_->setMaxVisibleItems(26);
  // The item's first character is also stored as its data, as a number: an item "J:" carries 74.
  // The rest of this class works from the item's text instead.
  for (const std::string& item : fnDriveLetterItems()) cbDrive_->addItem(Text(item), static_cast<int>(item[0]));
  auto* drive_label = new QLabel("Drive:", page);
  drive_label->setBuddy(cbDrive_);

  ComboBoxNetworkLocationHistoryList_ = new QComboBox(page);
  ComboBoxNetworkLocationHistoryList_->setObjectName("ComboBoxNetworkLocationHistoryList");
  ComboBoxNetworkLocationHistoryList_->setAccessibleName("Network location");
  ComboBoxNetworkLocationHistoryList_->setEditable(true);
  // Without this, pressing Enter in the editable box would add the typed path to its list.
  ComboBoxNetworkLocationHistoryList_->setInsertPolicy(QComboBox::NoInsert);
  ComboBoxNetworkLocationHistoryList_->setFont(fixed);
  ComboBoxNetworkLocationHistoryList_->setMaxVisibleItems(12);
  auto* location_label = new QLabel("Network location (e.g. \\\\server\\folder or \\\\172.16.1.2\\folder):", page);
  location_label->setBuddy(ComboBoxNetworkLocationHistoryList_);

  lblConflict_ = new QLabel(page);
  lblConflict_->setObjectName("lblConflict");
  lblConflict_->setWordWrap(true);
  lblConflict_->setStyleSheet("color: #9c5700;");
  // ShowConflict can fill this label long after the dialog's size is fixed, so two lines of height
  // are reserved even while it is empty.
  lblConflict_->setMinimumHeight(2 * lblConflict_->fontMetrics().lineSpacing());  // room kept: the size is fixed

  auto* other_heading = new QLabel("Connect using a different user name", page);
  other_heading->setFont(bold);
  auto* default_text = new QLabel("By default, you will connect to the network location as username.", page);
  auto* other_text = new QLabel("To connect as another user, enter a username and password below.", page);
  EditUserName_ = new QLineEdit(page);
  EditUserName_->setObjectName("EditUserName");
  EditUserName_->setAccessibleName("User name");
  auto* user_label = new QLabel("User name (e.g. domain\\username or username):", page);
  user_label->setBuddy(EditUserName_);
  EditPassword_ = new QLineEdit(page);
  EditPassword_->setObjectName("EditPassword");
  EditPassword_->setAccessibleName("Password");
  EditPassword_->setEchoMode(QLineEdit::Password);
  auto* password_label = new QLabel("Password:", page);
  password_label->setBuddy(EditPassword_);

  auto* grid = new QGridLayout(page);
  grid->setColumnStretch(1, 1);
  // Each row++ places a widget and moves on. The pictures use row without advancing it, so they
  // share their first row with the label placed next and span two rows: the drive picture covers
  // rows 1 and 2, beside the "Drive:" label and its box. Keep each picture directly before the
  // label it stands beside.
  int row = 0;
  grid->addWidget(heading, row++, 0, 1, 2);
  grid->addWidget(Picture(ConsoleIcon::kDrive, page), row, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(drive_label, row++, 1);
  grid->addWidget(cbDrive_, row++, 1, Qt::AlignLeft);
  grid->addWidget(location_label, row++, 1);
  grid->addWidget(ComboBoxNetworkLocationHistoryList_, row++, 1);
  grid->addWidget(lblConflict_, row++, 1);
  grid->addWidget(other_heading, row++, 0, 1, 2);
  grid->addWidget(Picture(ConsoleIcon::kUser, page), row, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(default_text, row++, 1);
  grid->addWidget(other_text, row++, 1);
  grid->addWidget(user_label, row++, 1);
  grid->addWidget(EditUserName_, row++, 1);
  grid->addWidget(password_label, row++, 1);
  grid->addWidget(EditPassword_, row++, 1);
  // After the password box in row 12, row is 13: an empty row that takes up spare height and keeps
  // the fields together at the top.
  grid->setRowStretch(row, 1);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("ButtonOK");
  ok->setDefault(true);
  buttons->addButton("&Cancel", QDialogButtonBox::RejectRole)->setObjectName("ButtonCancel");
  // OK closes the dialog only once the values pass their check.
  connect(buttons, &QDialogButtonBox::accepted, this, &TAddNetworkDriveForm::ButtonOKClick);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages);
  layout->addWidget(buttons);

  if (prefill) {
    // findText gives -1 for a letter that is not in the list; max turns that into 0, so the first
    // item is chosen rather than none.
    cbDrive_->setCurrentIndex(std::max(0, cbDrive_->findText(Text(prefill->letter_item))));
    ComboBoxNetworkLocationHistoryList_->setEditText(Text(prefill->path));
    EditUserName_->setText(Text(prefill->user_name));
    EditPassword_->setText(Text(prefill->password));
  }
  // Connected after the prefill, so setting the letter above does not already trigger a check. The
  // direct call below then covers the starting letter, for which no change signal would come.
  connect(cbDrive_, &QComboBox::currentIndexChanged, this, &TAddNetworkDriveForm::ShowConflict);
  ShowConflict();
  ComboBoxNetworkLocationHistoryList_->setFocus();
  // The width is at least 460 pixels; the height comes from the finished layout.
  setFixedSize(sizeHint().expandedTo(QSize(460, 0)));
}

// Passes the bare letter to the callback, so "J:" is asked about as "J". An empty callback counts
// as no conflict, and no conflict clears the text left by the previous letter.
void TAddNetworkDriveForm::ShowConflict() {
  const std::optional<std::string> conflict =
      conflict_ ? conflict_(cbDrive_->currentText().left(1).toStdString()) : std::nullopt;
  lblConflict_->setText(conflict ? Text(*conflict) : QString());
  // A screen reader reads what is shown, and nothing while nothing is.
  lblConflict_->setAccessibleName(lblConflict_->text());
}

// Takes the texts as typed, with no trimming here, and leaves the verdict to the check. After a
// refusal the fields keep their contents, so the user can correct them and press OK again.
void TAddNetworkDriveForm::ButtonOKClick() {
  const AssignmentFormInput input{cbDrive_->currentText().toStdString(),
                                  ComboBoxNetworkLocationHistoryList_->currentText().toStdString(),
                                  EditUserName_->text().toStdString(), EditPassword_->text().toStdString()};
  auto checked = fnCheckAssignmentForm(input);
  if (const Refusal* refusal = std::get_if<Refusal>(&checked)) {
    QMessageBox::critical(this, Text(refusal->caption), Text(refusal->text));
    return;
  }
  // Reached when the check gave no refusal. The result is stored before accept(), so it is in
  // place when the dialog reports success; after a cancel, result_ is still the default value.
  result_ = std::get<NewAssignment>(std::move(checked));
  accept();
}

}  // namespace tessary
