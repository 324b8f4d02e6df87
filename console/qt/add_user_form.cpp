/*
 * Lets the user type or pick an account name while the directory is read on a worker thread. The
 * constructor builds the window with the list disabled and starts the reading; when it finishes,
 * ShowListing creates the filter, applies what has been typed so far and hands the filter to the
 * list model. From then on each edit narrows the filter and resets the model. The name field is
 * the single source for the answer: picking a row writes into it, and OK checks its text, not the
 * selection.
 */
#include "console/qt/add_user_form.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <variant>

namespace tessary {

// The filtered names as one "Username" column; rows are drawn only when scrolled into view.
class TNameListModel : public QAbstractListModel {
 public:
  explicit TNameListModel(QObject* parent) : QAbstractListModel(parent) {}

  // Called again with the same pointer after each filtering, since the reset is what makes the
  // view read the rows anew. The model borrows the filter, which must stay alive as long as the
  // model is in use.
  void fnShow(const TNameFilter* filter) {
    beginResetModel();
    filter_ = filter;
    endResetModel();
  }

  // A valid parent gives 0 because the list is flat. Before the first fnShow there is no filter,
  // and the list is empty.
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() || !filter_ ? 0 : static_cast<int>(filter_->Shown().size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!filter_ || !index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) return {};
    // Shown() holds positions in Names(), not names: if its first entry is 5, row 0 displays
    // Names()[5].
    return QString::fromStdString(filter_->Names()[filter_->Shown()[static_cast<std::size_t>(index.row())]]);
  }

  QVariant headerData(int, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return QString("Username");
  }

 private:
  const TNameFilter* filter_ = nullptr;
};

TfrmAddUser::TfrmAddUser(QWidget* owner, DirectoryClass sType, Lister lister) : QDialog(owner), kind_(sType) {
  setObjectName("frmAddUser");
  const PickerTexts texts = fnPickerTexts(kind_);
  setWindowTitle(QString::fromStdString(texts.caption));

  auto* lblTitulo01 = new QLabel(QString::fromStdString(texts.label), this);
  lblTitulo01->setObjectName("lblTitulo01");
  lblTitulo01->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  txtUserGroupName_ = new QLineEdit(this);
  txtUserGroupName_->setObjectName("txtUserGroupName");
  txtUserGroupName_->setAccessibleName(QString::fromStdString(texts.label).trimmed());
  lblTitulo01->setBuddy(txtUserGroupName_);
  // What is typed becomes lower case, and narrows the list.
  connect(txtUserGroupName_, &QLineEdit::textEdited, this, [this](const QString& text) {
    // setText moves the cursor to the end, so its place is saved and put back; otherwise typing in
    // the middle of a name would jump. The signal is textEdited, which setText does not send, so
    // this handler does not call itself.
    const int cursor = txtUserGroupName_->cursorPosition();
    txtUserGroupName_->setText(text.toLower());
    txtUserGroupName_->setCursorPosition(cursor);
    Filter(txtUserGroupName_->text());
  });

  model_ = new TNameListModel(this);
  lvUsuarios_ = new QTreeView(this);
  lvUsuarios_->setObjectName("lvUsuarios");
  lvUsuarios_->setAccessibleName(kind_ == DirectoryClass::User ? "Users of the domain" : "Groups of the domain");
  lvUsuarios_->setModel(model_);
  lvUsuarios_->setRootIsDecorated(false);
  lvUsuarios_->setUniformRowHeights(true);
  lvUsuarios_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvUsuarios_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvUsuarios_->setSelectionMode(QAbstractItemView::SingleSelection);
  lvUsuarios_->setColumnWidth(0, 280);
  lvUsuarios_->setEnabled(false);
  connect(lvUsuarios_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // Writing the picked name with setText sends no textEdited, so choosing a row leaves
            // the list as it is. An invalid index means no row is current, and the typed text
            // stays.
            if (current.isValid()) txtUserGroupName_->setText(current.data().toString().trimmed().toLower());
          });
  // The first click of the pair has already made the row current and copied its name into the
  // field, which is what btnOkClick reads.
  connect(lvUsuarios_, &QTreeView::doubleClicked, this, &TfrmAddUser::btnOkClick);
  // The widget-only context limits this shortcut to the name field; once the list has the focus,
  // Down moves through its rows as usual.
  auto* down = new QShortcut(QKeySequence(Qt::Key_Down), txtUserGroupName_, nullptr, nullptr, Qt::WidgetShortcut);
  connect(down, &QShortcut::activated, this, [this] {
    lvUsuarios_->setFocus();
    // Making the first row current also puts its name into the field, through the
    // currentRowChanged handler above. A row that is already current is kept.
    if (!lvUsuarios_->currentIndex().isValid() && model_->rowCount() > 0) lvUsuarios_->setCurrentIndex(model_->index(0, 0));
  });

  auto* pnHint = new QFrame(this);
  pnHint->setObjectName("pnHint");
  pnHint->setFrameShape(QFrame::StyledPanel);
  pnHint->setAutoFillBackground(true);
  QPalette hint_palette = pnHint->palette();
  hint_palette.setColor(QPalette::Window, QColor(255, 255, 225));
  pnHint->setPalette(hint_palette);
  lblHintIcon_ = new QLabel(pnHint);
  lblHintIcon_->setFixedSize(16, 16);
  lblHint_ = new QLabel(pnHint);
  lblHint_->setObjectName("lblHint");
  auto* hint_layout = new QHBoxLayout(pnHint);
  hint_layout->setContentsMargins(6, 3, 6, 3);
  hint_layout->addWidget(lblHintIcon_);
  hint_layout->addWidget(lblHint_, 1);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("btnOk");
  ok->setDefault(true);
  buttons->addButton("&Cancel", QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
  // OK closes the dialog only once the name passes its check.
  connect(buttons, &QDialogButtonBox::accepted, this, &TfrmAddUser::btnOkClick);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* name_row = new QHBoxLayout;
  name_row->addWidget(lblTitulo01);
  name_row->addWidget(txtUserGroupName_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(name_row);
  layout->addWidget(lvUsuarios_, 1);
  layout->addWidget(pnHint);
  layout->addWidget(buttons);
  setFixedSize(360, 420);

  SetHint(false, kLoadingHint);
  // Connected before setFuture, so that even a reading that ends at once is reported. The watcher
  // delivers the signal on the window's thread, where ShowListing may touch widgets.
  connect(&reading_, &QFutureWatcher<DirectoryListing>::finished, this, [this] { ShowListing(reading_.result()); });
  // The task owns its lister and a copy of the kind and does not capture this, so it can run on
  // after the dialog is gone.
  reading_.setFuture(QtConcurrent::run([lister = std::move(lister), kind = kind_] { return lister(kind); }));
}

// A listing still running is not waited for (it may take as long as the directory's time-outs
// allow); it holds nothing of this dialog, and its result is dropped.
TfrmAddUser::~TfrmAddUser() { disconnect(&reading_, nullptr, this, nullptr); }

void TfrmAddUser::SetHint(bool warning, const QString& text) {
  const QStyle::StandardPixmap icon = warning ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation;
  lblHintIcon_->setPixmap(style()->standardIcon(icon).pixmap(16, 16));
  lblHint_->setText(text);
  lblHint_->setProperty("warning", warning);
}

// The hint is worked out first, because the names are moved out of the listing just after it. The
// domain is not moved and can still be read further down.
void TfrmAddUser::ShowListing(DirectoryListing listing) {
  loading_ = false;
  const PickerHint hint = fnPickerHint(listing);
  SetHint(hint.warning, QString::fromStdString(hint.text));
  filter_ = std::make_unique<TNameFilter>(std::move(listing.names));
  filter_->fnFilter(txtUserGroupName_->text().toStdString());  // what was typed meanwhile
  model_->fnShow(filter_.get());
  // The domain decides, not the number of names: a domain with an empty listing leaves the list
  // enabled. Without a domain the list is greyed, but a name can still be typed.
  const bool usable = !listing.domain.empty();
  lvUsuarios_->setEnabled(usable);
  if (!usable) {
    QPalette greyed = lvUsuarios_->palette();
    greyed.setColor(QPalette::Base, greyed.color(QPalette::Button));
    lvUsuarios_->setPalette(greyed);
  }
  // Sent last, so a receiver finds the hint, the rows and the enabled state already settled.
  emit listed();
}

void TfrmAddUser::Filter(const QString& text) {
  if (!filter_) return;  // still loading: the listing is filtered when it arrives
  filter_->fnFilter(text.toStdString());
  model_->fnShow(filter_.get());
}

// Works while the directory is still being read, since it needs nothing but the field's text. A
// refusal is shown and the focus returns to the field; name_ changes just before accept(), so a
// refused name is not stored.
void TfrmAddUser::btnOkClick() {
  auto checked = fnCheckPickedName(txtUserGroupName_->text().toStdString());
  if (const Refusal* refusal = std::get_if<Refusal>(&checked)) {
    QMessageBox::critical(this, QString::fromStdString(refusal->caption), QString::fromStdString(refusal->text));
    txtUserGroupName_->setFocus();
    return;
  }
  name_ = std::get<std::string>(std::move(checked));
  accept();
}

}  // namespace tessary
