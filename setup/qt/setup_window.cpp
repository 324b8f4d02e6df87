/*
 * Builds the setup's window from Qt widgets and runs the installation behind it. The constructor
 * stacks five pages, and the page builders keep in members the controls that later code reads or
 * fills. Pressing BitBtn2 gathers the choices, fnPrepareInstallation turns them into a refusal or
 * a plan, and a QtConcurrent worker hands the plan to fnInstall. The report comes back through
 * installing_, whose finished signal calls ShowOutcome to pick the last page. The worker touches
 * no widget; all of them are handled on the window's thread.
 */
#include "setup/qt/setup_window.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <utility>

#include "setup/core/wizard_texts.h"

namespace tessary {
namespace {

// The logo: the maker's initials on a blue tile.
QPixmap Logo() {
  // The drawing sits in a 96 by 96 transparent square: the tile covers 4 to 92 both ways, the
  // lighter band 62 to 86 downwards. Later calls paint over earlier ones, so the order tile, band,
  // texts matters.
  QPixmap pixmap(96, 96);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x1b, 0x5e, 0x9f));
  painter.drawRoundedRect(QRectF(4, 4, 88, 88), 6, 6);
  painter.setBrush(QColor(0x2a, 0x74, 0xbd));
  painter.drawRect(QRectF(4, 62, 88, 24));
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(30);
  painter.setFont(font);
  painter.drawText(QRectF(4, 10, 88, 48), Qt::AlignCenter, "QEL");
  font.setPixelSize(12);
  painter.setFont(font);
  painter.drawText(QRectF(4, 62, 88, 24), Qt::AlignCenter, "Velmora");
  return pixmap;
}

QLabel* NewLabel(const QString& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

// Bold, `larger` points above the window's size, and in `color` when one is given.
QLabel* Emphasise(QLabel* label, int larger, const QColor& color = {}) {
  // Font and palette are changed as copies and then set back on the label. The default `color` is
  // invalid and leaves the palette alone. The same label is returned, so a call can be nested
  // inside addWidget.
  QFont font = label->font();
  font.setBold(true);
  font.setPointSize(font.pointSize() + larger);
  label->setFont(font);
  if (color.isValid()) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
  }
  return label;
}

QPushButton* NewButton(const QString& text, const char* name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  return button;
}

// A page's buttons, right-aligned at its bottom.
QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  // The stretch comes first and takes the spare width, which pushes the buttons to the right in
  // the order of the list.
  row->addStretch();
  for (QPushButton* button : buttons) row->addWidget(button);
  return row;
}

}  // namespace

TfrmMainSetup::TfrmMainSetup(SetupPlaces places, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      places_(std::move(places)) {
  setObjectName("TfrmMainSetup");
  setWindowTitle(wizard::kCaption);
  setFixedSize(wizard::kClientWidth, wizard::kClientHeight);

  nPaginas_ = new QStackedWidget(this);
  nPaginas_->setObjectName("nPaginas");
  // A page's index in the stack is its Page value, so the pages must be added in the order of the
  // enum: kBienvenida is 0, kError is 4. CurrentPage and each setCurrentIndex call rely on this.
  nPaginas_->addWidget(CreateWelcomePage());
  nPaginas_->addWidget(CreateChoicesPage());
  nPaginas_->addWidget(CreateProgressPage());
  nPaginas_->addWidget(CreateFinishPage());
  nPaginas_->addWidget(CreateErrorPage());
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(wizard::kPageMargin, wizard::kPageMargin, wizard::kPageMargin, wizard::kPageMargin);
  frame->addWidget(nPaginas_);

  // FormCreate: the welcome page and the start values.
  nPaginas_->setCurrentIndex(kBienvenida);
  // CreateChoicesPage has set these pointers by now. The member places_ is read here because the
  // argument `places` has already been moved from.
  txtRutaInstalacion_->setText(QString::fromStdString(fnDefaultInstallFolder(places_)));
  txtServer_->setText(kDefaultServerText);
  // No click has happened yet, so the handler is called by hand: the box starts unticked, which
  // disables the folder, its button and the server.
  chkInstallManagerClick();

  // Connected before any future is set, so no ending is missed. The watcher lives on the window's
  // thread, so ShowOutcome runs there and may change widgets.
  connect(&installing_, &QFutureWatcher<InstallationReport>::finished, this, &TfrmMainSetup::ShowOutcome);

  // Centred on the screen.
  if (const QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
}

// A plain function given to QtConcurrent::run cannot be cancelled, so waiting is the way to end
// cleanly. If nothing was started, the wait returns at once.
TfrmMainSetup::~TfrmMainSetup() { installing_.waitForFinished(); }

TfrmMainSetup::Page TfrmMainSetup::CurrentPage() const { return static_cast<Page>(nPaginas_->currentIndex()); }

// Like the other page builders, returns a page without a parent; the stack takes ownership when
// the constructor adds it.
QWidget* TfrmMainSetup::CreateWelcomePage() {
  auto* page = new QWidget;
  page->setObjectName("Bienvenida");
  auto* logo = new QLabel(page);
  logo->setObjectName("iLogo");
  logo->setPixmap(Logo());
  logo->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  auto* version = NewLabel(wizard::kVersion, "lblVersion", page);
  version->setAlignment(Qt::AlignHCenter);

  // The one argument fills both %1 marks, so the address is the link's target and its visible
  // text.
  auto* web = NewLabel(QString("<a href=\"%1\">%1</a>").arg(wizard::kWebSite), "Label15", page);
  web->setTextFormat(Qt::RichText);
  web->setOpenExternalLinks(true);  // the desktop's browser; nothing goes through a shell
  auto* next = NewButton(wizard::kNext, "btnSiguiente01", page);
  connect(next, &QPushButton::clicked, this, [this] { nPaginas_->setCurrentIndex(kRuta); });

  auto* texts = new QVBoxLayout;
  texts->addWidget(Emphasise(NewLabel(wizard::kWelcome, "lblTitulo", page), 3));
  texts->addWidget(NewLabel(wizard::kAllows, "lblTexto01", page));
  texts->addWidget(NewLabel(wizard::kRecommended, "lblTexto02", page));
  texts->addWidget(web);
  texts->addStretch();
  // Added after the stretch, so it sits at the bottom of the column. An increase of 0 keeps the
  // point size and leaves bold and red as the emphasis.
  texts->addWidget(Emphasise(NewLabel(wizard::kNeedsAdministrator, "lblAdmin", page), 0, Qt::red));

  auto* left = new QVBoxLayout;
  left->addWidget(logo);
  left->addWidget(version);
  left->addStretch();
  auto* columns = new QHBoxLayout;
  columns->addLayout(left);
  columns->addSpacing(12);
  columns->addLayout(texts, 1);

  auto* layout = new QVBoxLayout(page);
  layout->addLayout(columns, 1);
  layout->addLayout(ButtonRow({next}));
  return page;
}

QWidget* TfrmMainSetup::CreateChoicesPage() {
  auto* page = new QWidget;
  page->setObjectName("Ruta");
  chkInstallManager_ = new QCheckBox(wizard::kInstallManager, page);
  chkInstallManager_->setObjectName("chkInstallManager");
  // clicked follows a click, not setChecked: code that ticks the box itself must also call
  // chkInstallManagerClick.
  connect(chkInstallManager_, &QCheckBox::clicked, this, &TfrmMainSetup::chkInstallManagerClick);
  txtRutaInstalacion_ = new QLineEdit(page);
  txtRutaInstalacion_->setObjectName("txtRutaInstalacion");
  txtRutaInstalacion_->setMaxLength(kFolderMaxLength);
  btnSelectPathInstall_ = NewButton("...", "btnSelectPathInstall", page);
  connect(btnSelectPathInstall_, &QPushButton::clicked, this, &TfrmMainSetup::btnSelectPathInstallClick);
  txtServer_ = new QLineEdit(page);
  txtServer_->setObjectName("txtServer");
  txtServer_->setMaxLength(kServerMaxLength);
  // No handler: ticking it changes nothing on the page.
  chkInstallServerAgent_ = new QCheckBox(wizard::kInstallServer, page);
  chkInstallServerAgent_->setObjectName("chkInstallServerAgent");

  auto* back = NewButton(wizard::kBack, "BitBtn1", page);
  connect(back, &QPushButton::clicked, this, [this] { nPaginas_->setCurrentIndex(kBienvenida); });
  auto* install = NewButton(wizard::kInstall, "BitBtn2", page);
  connect(install, &QPushButton::clicked, this, &TfrmMainSetup::BitBtn2Click);

  auto* grid = new QGridLayout;
  // Column 0 is a 16-pixel indent. The two check boxes span all three columns and start at the
  // left edge, while the labels and fields start in column 1 and so read as belonging to the first
  // box.
  grid->setColumnMinimumWidth(0, 16);
  grid->addWidget(chkInstallManager_, 0, 0, 1, 3);
  grid->addWidget(NewLabel(wizard::kChooseFolder, "lblRuta", page), 1, 1, 1, 2);
  grid->addWidget(txtRutaInstalacion_, 2, 1);
  grid->addWidget(btnSelectPathInstall_, 2, 2);
  grid->addWidget(NewLabel(wizard::kServerLabel, "lblServer", page), 3, 1, 1, 2);
  grid->addWidget(txtServer_, 4, 1);
  // Row 5 holds no widget; it is a 10-pixel gap before the second check box.
  grid->setRowMinimumHeight(5, 10);
  grid->addWidget(chkInstallServerAgent_, 6, 0, 1, 3);
  grid->setColumnStretch(1, 1);

  auto* layout = new QVBoxLayout(page);
  layout->addLayout(grid);
  layout->addStretch();
  layout->addWidget(NewLabel(wizard::kClickInstall, "lblContinuar", page));
  layout->addLayout(ButtonRow({back, install}));
  return page;
}

// The page has no buttons, so it stays up until ShowOutcome replaces it.
QWidget* TfrmMainSetup::CreateProgressPage() {
  auto* page = new QWidget;
  page->setObjectName("Instalar");
  auto* bar = new QProgressBar(page);
  bar->setObjectName("pbInstalar");
  bar->setRange(0, 0);  // moving while the installation runs
  bar->setTextVisible(false);
  auto* layout = new QVBoxLayout(page);
  layout->addStretch();
  layout->addWidget(NewLabel(wizard::kInProgress, "lblProgreso", page));
  layout->addWidget(bar);
  layout->addStretch();
  return page;
}

QWidget* TfrmMainSetup::CreateFinishPage() {
  auto* page = new QWidget;
  page->setObjectName("Finalizar");
  auto* exit = NewButton(wizard::kExit, "BitBtn3", page);
  connect(exit, &QPushButton::clicked, this, &QWidget::close);
  auto* layout = new QVBoxLayout(page);
  layout->addStretch();
  QLabel* completed = Emphasise(NewLabel(wizard::kCompleted, "lblFinal", page), 2);
  completed->setAlignment(Qt::AlignCenter);
  layout->addWidget(completed);
  layout->addStretch();
  layout->addLayout(ButtonRow({exit}));
  return page;
}

// Shown instead of the finish page when a step failed: what was written, what failed and why, and
// what was not done.
QWidget* TfrmMainSetup::CreateErrorPage() {
  auto* page = new QWidget;
  page->setObjectName("Error");
  lwResultado_ = new QListWidget(page);
  lwResultado_->setObjectName("lwResultado");
  lwResultado_->setWordWrap(true);
  lwResultado_->setSpacing(2);
  lwResultado_->setSelectionMode(QAbstractItemView::NoSelection);  // a report to read, nothing to pick
  lwResultado_->setFocusPolicy(Qt::NoFocus);
  auto* exit = NewButton(wizard::kExit, "btnSalirError", page);
  connect(exit, &QPushButton::clicked, this, &QWidget::close);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(Emphasise(NewLabel(wizard::kFailed, "lblFallo", page), 2, Qt::red));
  // The factor 1 gives the list the height that the heading and the button leave.
  layout->addWidget(lwResultado_, 1);
  layout->addLayout(ButtonRow({exit}));
  return page;
}

// Disabling a field keeps its text, and BitBtn2Click passes both texts on whether or not the box
// is ticked.
void TfrmMainSetup::chkInstallManagerClick() {
  const bool ticked = chkInstallManager_->isChecked();
  txtRutaInstalacion_->setEnabled(ticked);
  btnSelectPathInstall_->setEnabled(ticked);
  txtServer_->setEnabled(ticked);
}

void TfrmMainSetup::btnSelectPathInstallClick() {
  QFileDialog chooser(this, wizard::kChooserTitle,
                      QString::fromStdString(fnChooserStartFolder(txtRutaInstalacion_->text().toStdString())));
  chooser.setObjectName("JvSelectDirectory1");
  chooser.setFileMode(QFileDialog::Directory);
  // Qt's own dialog is used instead of the system's, so it is made of ordinary Qt widgets that can
  // be found by object name.
  chooser.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
  // Qt returns paths with forward slashes; on Windows "C:/Tools" goes into the box as "C:\Tools".
  txtRutaInstalacion_->setText(QDir::toNativeSeparators(chooser.selectedFiles().front()));
}

void TfrmMainSetup::BitBtn2Click() {
  if (installing_.isRunning()) return;
  // The values are matched to the fields by position: the two ticks first, then folder and server.
  const SetupChoices choices{chkInstallManager_->isChecked(), chkInstallServerAgent_->isChecked(),
                             txtRutaInstalacion_->text().toStdString(), txtServer_->text().toStdString()};
  const Preparation preparation = fnPrepareInstallation(choices, places_);
  if (preparation.refusal) {
    QMessageBox::critical(this, QString::fromStdString(preparation.refusal->caption),
                          QString::fromStdString(preparation.refusal->text));
    return;
  }
  nPaginas_->setCurrentIndex(kInstalar);
  // The lambda holds its own copy of the plan, because `preparation` is gone once this handler
  // returns. It does not capture `this`, so the worker shares no state with the window.
  installing_.setFuture(QtConcurrent::run([plan = preparation.plan] { return fnInstall(plan); }));
}

void TfrmMainSetup::ShowOutcome() {
  // The future has finished when this slot runs, so result() does not block.
  report_ = installing_.result();
  if (report_.Succeeded()) {
    nPaginas_->setCurrentIndex(kFinalizar);
  } else {
    lwResultado_->clear();
    for (const InstallStep& step : report_.steps) {
      // Giving the list as parent appends the item and makes the list its owner.
      auto* item = new QListWidgetItem(QString::fromStdString(fnStepLine(step)), lwResultado_);
      if (step.state == StepState::kFailed) item->setForeground(Qt::red);
      if (step.state == StepState::kNotDone) item->setForeground(Qt::gray);
    }
    nPaginas_->setCurrentIndex(kError);
  }
  // Emitted last, so a listener already finds the new page in CurrentPage and the new report in
  // LastReport.
  emit installationFinished();
}

}  // namespace tessary
