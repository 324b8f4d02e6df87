/*
 * Ties the actions, the views and the core console together. Longer commands go through
 * fnRunCommand to a worker thread; while busy_ is set the core belongs to that thread and the
 * window keeps its hands off it. When the work ends, the finished handler clears busy_, enables
 * the widgets and refreshes the views from the core. Quick steps such as opening a node or sorting
 * run on the GUI thread and refresh at once. Closing or destroying the window cancels the running
 * work and waits for it, since that work uses the console by reference.
 */
#include "console/qt/main_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "console/core/console_settings.h"
#include "console/core/window_rules.h"
#include "console/qt/about_form.h"
#include "console/qt/list_models.h"
#include "console/qt/loading_panel.h"
#include "console/qt/message_boxes.h"
#include "console/qt/preferences_form.h"
#include "console/qt/shell_open.h"
#include "console/qt/user_tree_model.h"

namespace tessary {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Makes a QTreeView look and act like a flat report: no branch marks, no expanding, and one whole
// row selected at a time. The network drives and the messages share it. The parent owns the view.
QTreeView* ReportList(const char* name, const QString& accessible_name, QWidget* parent) {
  auto* view = new QTreeView(parent);
  view->setObjectName(name);
  view->setAccessibleName(accessible_name);
  view->header()->setAccessibleName(accessible_name + " columns");
  view->setRootIsDecorated(false);
  view->setItemsExpandable(false);
  // Lets Qt measure one row and use its height for the rest, so rows must not differ in height.
  view->setUniformRowHeights(true);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setAllColumnsShowFocus(true);
  return view;
}

// The commands that stay usable while a command runs: they leave the core alone.
bool UsableWhileBusy(Command command) {
  // A command not listed here is blocked while another runs. Before adding one, make sure its
  // handler does not read or change console_, which the worker is using at that time.
  switch (command) {
    case Command::kExit:
    case Command::kPreferences:
    case Command::kContents:
    case Command::kWebsite:
    case Command::kAbout:
    case Command::kDeployGpo:
      return true;
    default:
      return false;
  }
}

}  // namespace

TfrmMain::TfrmMain(TConsole& console, TConsoleSettings& settings, QWidget* parent)
    : QMainWindow(parent), console_(console), settings_(settings) {
  setObjectName("frmMain");
  setWindowTitle(kMainCaption);
  setFont(QFont("Verdana", 8));
  // One thread, so two pieces of core work cannot overlap. The negative expiry keeps that thread
  // alive between commands, so the same one serves them throughout.
  worker_.setMaxThreadCount(1);
  worker_.setExpiryTimeout(-1);
  // The order matters: menus and toolbars look up the actions, and the shortcuts need the views to
  // exist.
  CreateActions();
  CreateMenus();
  CreateToolbars();
  CreateViews();
  CreateShortcuts();
  connect(&running_, &QFutureWatcher<void>::finished, this, [this] {
    // Runs on the GUI thread. busy_ must fall before fnRefreshViews, because UpdateCommands and
    // SelectedListRow treat the core as out of reach while it is set. commandFinished comes last,
    // so its listeners find the views up to date.
    busy_ = false;
    loading_panel_->hide();
    for (QWidget* widget : command_widgets_) widget->setEnabled(true);
    fnRefreshViews();
    emit commandFinished();
  });
  resize(kMainWindowWidth, kMainWindowHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // Needs the size set just before. For a window of 800 by 600 and an available area centred on
    // (960, 520), rect().center() is (399, 299), so the top left corner goes to (561, 221).
    move(screen->availableGeometry().center() - rect().center());
  }
  fnRefreshViews();
}

TfrmMain::~TfrmMain() {
  // Covers a window destroyed without a close event. The work holds this and console_, so it must
  // have ended before the members go.
  fnCancelCommand();
  running_.waitForFinished();
}

void TfrmMain::CreateActions() {
  // One row of the table below for a command. The rows may stand in any order, since the loop
  // files each action under its command's number.
  struct Spec {
    Command command;
    const char* name;  // the object name the tests find it by
    const char* text;
    const char* hint;  // its toolbar button's tooltip; nullptr: none of its own
    std::optional<ConsoleIcon> icon;
    QList<QKeySequence> keys;
    std::function<void()> handler;
  };
  const Spec specs[] = {
      {Command::kAddUser, "mnuAddUser", "Add user...", "Add user", ConsoleIcon::kAddUser, {QKeySequence("Ctrl+A")},
       [this] { AddFromDirectory(NodeKind::kUser); }},
      {Command::kAddGroup, "mnuAddGroup", "Add group...", "Add group", ConsoleIcon::kAddGroup,
       {QKeySequence("Ctrl+G")}, [this] { AddFromDirectory(NodeKind::kGroup); }},
      {Command::kSynchronize, "mnuSynchronize", "Synchronize with server", "Synchronize with server",
       ConsoleIcon::kSynchronize, {QKeySequence("Ctrl+R"), QKeySequence(Qt::Key_F5)}, [this] { fnSynchronize(); }},
      {Command::kExit, "mnuSalir", "&Salir", nullptr, std::nullopt, {}, [this] { close(); }},
      {Command::kAddDrive, "mnuAddDrive2", "Add network drive...", "Add a drive", ConsoleIcon::kAddDrive,
       {QKeySequence("Ctrl+D")}, [this] { AddDrive(); }},
      {Command::kEditDrive, "mnuEditDrive3", "Edit network drive...", nullptr, std::nullopt, {},
       [this] { EditSelectedDrive(); }},
      {Command::kDeleteDrive, "mnuDeleteDrive2", "Delete network drive...", "Delete drive", ConsoleIcon::kDeleteDrive,
       {}, [this] { DeleteSelectedDrive(); }},
      {Command::kCopyDrivePath, "mnuCopyDrivePath", "Copy drive path", nullptr, std::nullopt, {},
       [this] { CopyDrivePath(); }},
      {Command::kOpenDrivePath, "mnuOpenDrivePath", "Open the drive path on Explorer", nullptr, std::nullopt, {},
       [this] { OpenDrivePath(); }},
      {Command::kPreferences, "mnuOpciones", "Preferences...", nullptr, ConsoleIcon::kPreferences,
       {QKeySequence("Ctrl+Alt+C")}, [this] { ShowPreferences(); }},
      {Command::kGetClientApp, "mnuGetClientApp", "Get client application...", nullptr, std::nullopt, {},
       [this] { SaveClientApplication(); }},
      {Command::kExportDatabase, "mnuExportDatabase", "Export Database...", nullptr, std::nullopt, {},
       [this] { ExportDatabase(); }},
      {Command::kImportDatabase, "mnuImportDatabase", "Import Database...", nullptr, std::nullopt, {},
       [this] { ImportDatabase(); }},
      {Command::kClearDatabase, "mnuClearDatabase", "Clear all database...", nullptr, std::nullopt, {},
       [this] { ClearDatabase(); }},
      {Command::kContents, "mnuContents", "Contents...", "Help", ConsoleIcon::kHelp, {QKeySequence(Qt::Key_F1)},
       [this] { ShowHelpContents(); }},
      {Command::kWebsite, "mnuWebsite", "Website", nullptr, std::nullopt, {QKeySequence("Ctrl+W")},
       [] { fnOpenUrl(QUrl(kWebSite)); }},
      {Command::kAbout, "mnuAbout", "About...", "About", ConsoleIcon::kAbout, {}, [this] { ShowAbout(); }},
      {Command::kDeployGpo, "btnDeployGpo", "Deploy using a Group Policy Logon GPO", nullptr, ConsoleIcon::kDeploy, {},
       [this] { ShowDeployHelp(); }},
      // The tree menu's own; fnTreeMenu decides what it shows.
      {Command::kDeleteObject, "mnuDeleteObject4", "Delete", nullptr, std::nullopt, {},
       [this] { DeleteSelectedObject(); }},
      {Command::kConsolidate, "mnuConsolidate4", "Consolidate drives...", nullptr, std::nullopt, {},
       [this] { ShowEffectiveDrives(); }},
      {Command::kLogonResults, "mnuLogonResults", "Logon results...", "Logon results", ConsoleIcon::kWarning,
       {QKeySequence("Ctrl+L")}, [this] { ShowLogonResults(); }},
  };
  // Stops the build when the enum and the table differ in length. Each command needs exactly one
  // row, because Action and UpdateCommands expect a filled slot for it.
  static_assert(std::size(specs) == static_cast<std::size_t>(Command::kCount));
  for (const Spec& spec : specs) {
    auto* action = new QAction(spec.text, this);
    action->setObjectName(spec.name);
    // Without a hint Qt makes the tooltip from the action's text.
    if (spec.hint) action->setToolTip(spec.hint);
    if (spec.icon) action->setIcon(fnConsoleIcon(*spec.icon));
    // The first key is the one a menu shows: Synchronize shows Ctrl+R, and F5 works as well.
    action->setShortcuts(spec.keys);
    // The connection keeps its own copy of the handler, so the table can go when this method
    // returns.
    connect(action, &QAction::triggered, this, spec.handler);
    actions_[static_cast<std::size_t>(spec.command)] = action;
  }
}

void TfrmMain::CreateMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu");
  bar->setContextMenuPolicy(Qt::PreventContextMenu);

  QMenu* file = bar->addMenu("&File");
  file->setObjectName("mnuFile");
  // The menus, toolbars and context menus share one QAction per command, so enabling or disabling
  // it once takes effect in all of them.
  file->addActions({Action(Command::kAddUser), Action(Command::kAddGroup)});
  file->addSeparator();
  file->addAction(Action(Command::kSynchronize));
  file->addAction(Action(Command::kLogonResults));
  file->addSeparator();
  file->addAction(Action(Command::kExit));

  QMenu* drive = bar->addMenu("&Drive");
  drive->setObjectName("mnuDrive");
  drive->addActions({Action(Command::kAddDrive), Action(Command::kDeleteDrive)});

  QMenu* tools = bar->addMenu("&Tools");
  tools->setObjectName("mnuTools");
  tools->addAction(Action(Command::kPreferences));
  tools->addSeparator();
  tools->addAction(Action(Command::kGetClientApp));

  // "&Drive" has Alt+D already.
  QMenu* database = bar->addMenu("Data&base");
  database->setObjectName("mnuDatabase");
  database->addActions({Action(Command::kExportDatabase), Action(Command::kImportDatabase)});
  database->addSeparator();
  database->addAction(Action(Command::kClearDatabase));

  QMenu* help = bar->addMenu("&Help");
  help->setObjectName("mnuHelp");
  help->addActions({Action(Command::kContents), Action(Command::kWebsite)});
  help->addSeparator();
  help->addAction(Action(Command::kAbout));

  // Filled each time it opens (ShowTreeMenu).
  tree_menu_ = new QMenu(this);
  tree_menu_->setObjectName("pmUsersGroups");

  list_menu_ = new QMenu(this);
  list_menu_->setObjectName("pmNetworkDrives");
  // This menu's contents stay fixed, unlike the tree's. Which entries can be used is settled by
  // UpdateCommands whenever the selection in the list changes.
  list_menu_->addActions({Action(Command::kAddDrive), Action(Command::kEditDrive), Action(Command::kDeleteDrive)});
  list_menu_->addSeparator();
  QMenu* copy = list_menu_->addMenu("Copy");
  copy->setObjectName("mnuCopy");
  copy->addAction(Action(Command::kCopyDrivePath));
  list_menu_->addSeparator();
  list_menu_->addAction(Action(Command::kOpenDrivePath));
  list_menu_->addSeparator();
  list_menu_->addAction(Action(Command::kSynchronize));
}

void TfrmMain::CreateToolbars() {
  const auto toolbar = [this](const char* name, const QString& title) {
    QToolBar* bar = addToolBar(title);
    bar->setObjectName(name);
    bar->setAccessibleName(title);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(16, 16));
    return bar;
  };
  // A toolbar button of a shared action, named as the tests find it.
  const auto button = [this](QToolBar* bar, Command command, const char* name) {
    bar->addAction(Action(command));
    // The toolbar creates the button itself when the action is added, so it can be fetched and
    // named just after that.
    QWidget* widget = bar->widgetForAction(Action(command));
    widget->setObjectName(name);
    return widget;
  };
  setContextMenuPolicy(Qt::NoContextMenu);  // the bars cannot be hidden or rearranged
  QToolBar* users = toolbar("tbUsers", "Users and groups");
  button(users, Command::kAddUser, "btnAddUser");
  button(users, Command::kAddGroup, "btnAddGroup");
  button(users, Command::kSynchronize, "btnSynchronize");
  button(users, Command::kLogonResults, "btnLogonResults");
  QToolBar* drives = toolbar("tbDrives", "Drives");
  button(drives, Command::kAddDrive, "btnAddDrive");
  button(drives, Command::kDeleteDrive, "btnDeleteDrive");
  QToolBar* help = toolbar("tbHelp", "Help");
  help->setToolButtonStyle(Qt::ToolButtonFollowStyle);
  // The deploy button carries its caption beside its picture; the others are pictures only.
  if (auto* deploy = qobject_cast<QToolButton*>(button(help, Command::kDeployGpo, "btnDeployGpo"))) {
    deploy->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  }
  button(help, Command::kContents, "btnHelp");
  button(help, Command::kAbout, "btnAbout");
}

QWidget* TfrmMain::CreateInfoPanel() {
  auto* panel = new QWidget(this);
  panel->setObjectName("pnInfo");
  panel->setFixedHeight(61);
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  // Gives the panel the background of the text fields, taken from the palette and not fixed, so it
  // suits the desktop's colours. The fill set above is what makes the colour show.
  palette.setColor(QPalette::Window, palette.color(QPalette::Base));
  panel->setPalette(palette);
  iInfoPic_ = new QLabel(panel);
  iInfoPic_->setObjectName("iInfoPic");
  iInfoPic_->setFixedSize(48, 48);
  const auto label = [panel](const char* name) {
    auto* created = new QLabel(panel);
    created->setObjectName(name);
    created->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Names come from the server and machine names from any logon client: never read as markup.
    created->setTextFormat(Qt::PlainText);
    return created;
  };
  lblInfoCategoria_ = label("lblInfoCategoria");
  lblInfoDesc01_ = label("lblInfoDesc01");
  QFont bold = lblInfoDesc01_->font();
  bold.setBold(true);
  lblInfoDesc01_->setFont(bold);
  lblInfoDesc02_ = label("lblInfoDesc02");
  lblInfoDesc03_ = label("lblInfoDesc03");
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  texts->addWidget(lblInfoCategoria_);
  texts->addWidget(lblInfoDesc01_);
  texts->addWidget(lblInfoDesc02_);
  texts->addWidget(lblInfoDesc03_);
  auto* layout = new QHBoxLayout(panel);
  layout->setContentsMargins(8, 4, 8, 4);
  layout->addWidget(iInfoPic_);
  layout->addLayout(texts, 1);
  return panel;
}

void TfrmMain::CreateViews() {
  auto* central = new QWidget(this);
  central->setObjectName("pnCentral");
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* rule = new QFrame(central);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  layout->addWidget(rule);
  layout->addWidget(CreateInfoPanel());

  // Tree of users and groups, with a search box above it.
  auto* tree_side = new QWidget(central);
  auto* tree_layout = new QVBoxLayout(tree_side);
  tree_layout->setContentsMargins(0, 0, 0, 0);
  tree_layout->setSpacing(2);
  txtSearch_ = new QLineEdit(tree_side);
  txtSearch_->setObjectName("txtSearch");
  txtSearch_->setPlaceholderText("Search (Ctrl+F)");
  txtSearch_->setAccessibleName("Search users and groups");
  txtSearch_->setClearButtonEnabled(true);
  tree_model_ = new TUserTreeModel(this);
  tvUsersGroups_ = new QTreeView(tree_side);
  tvUsersGroups_->setObjectName("tvUsersGroups");
  tvUsersGroups_->setAccessibleName("Users and groups");
  tvUsersGroups_->setModel(tree_model_);
  tvUsersGroups_->setHeaderHidden(true);
  tvUsersGroups_->setIndentation(19);
  tvUsersGroups_->setUniformRowHeights(true);
  tvUsersGroups_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvUsersGroups_->setSelectionMode(QAbstractItemView::SingleSelection);
  tvUsersGroups_->setContextMenuPolicy(Qt::CustomContextMenu);
  // Filtering changes which nodes the model offers, so the tree is opened again afterwards;
  // otherwise a match could sit inside a closed folder.
  connect(txtSearch_, &QLineEdit::textChanged, this, [this](const QString& text) {
    tree_model_->fnSetFilter(text);
    tvUsersGroups_->expandAll();
  });
  connect(tvUsersGroups_, &QTreeView::doubleClicked, this, [this] { OpenSelectedNode(); });
  connect(tvUsersGroups_, &QWidget::customContextMenuRequested, this, &TfrmMain::ShowTreeMenu);
  // The next two connections tell the model which folders stand open.
  connect(tvUsersGroups_, &QTreeView::expanded, this,
          [this](const QModelIndex& index) { tree_model_->fnSetFolderOpen(index, true); });
  connect(tvUsersGroups_, &QTreeView::collapsed, this,
          [this](const QModelIndex& index) { tree_model_->fnSetFolderOpen(index, false); });
  tree_layout->addWidget(txtSearch_);
  tree_layout->addWidget(tvUsersGroups_);

  // The shown user's or group's assignments.
  list_model_ = new TDriveListModel(this);
  lvNetworkDrives_ = ReportList("lvNetworkDrives", "Network drives", central);
  lvNetworkDrives_->setModel(list_model_);
  for (int column = 0; column < kDriveColumnCount; ++column) lvNetworkDrives_->setColumnWidth(column, kListColumnWidths[column]);
  lvNetworkDrives_->header()->setSectionsClickable(true);
  lvNetworkDrives_->header()->setSortIndicatorShown(false);
  lvNetworkDrives_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The core sorts, not Qt: the click passes the column on, and RefreshList fetches the new order
  // and sets the arrow. The cast requires the columns to stand in the order of DriveColumn. A
  // running command disables the list, so a click cannot reach the core then.
  connect(lvNetworkDrives_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    console_.fnSortByColumn(static_cast<DriveColumn>(column));
    RefreshList();
  });
  connect(lvNetworkDrives_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateCommands(); });
  // A scrolling view reports the position relative to its viewport, so the viewport must do the
  // conversion to screen coordinates.
  connect(lvNetworkDrives_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& position) { list_menu_->popup(lvNetworkDrives_->viewport()->mapToGlobal(position)); });
  connect(lvNetworkDrives_, &QTreeView::activated, this, [this] { EditSelectedDrive(); });
  // The list fills the area right of the tree even while it is hidden.
  auto* list_area = new QWidget(central);
  auto* list_layout = new QVBoxLayout(list_area);
  list_layout->setContentsMargins(0, 0, 0, 0);
  list_layout->addWidget(lvNetworkDrives_);

  auto* sides = new QSplitter(Qt::Horizontal, central);
  sides->setObjectName("splTree");
  sides->addWidget(tree_side);
  sides->addWidget(list_area);
  // Extra width goes to the drive list, while the tree keeps the width it has.
  sides->setStretchFactor(1, 1);
  sides->setSizes({kTreeWidth, kMainWindowWidth - kTreeWidth});

  // The message list.
  messages_model_ = new TMessageListModel(this);
  lvMensajes_ = ReportList("lvMensajes", "Messages", central);
  lvMensajes_->setModel(messages_model_);
  for (int column = 0; column < 2; ++column) lvMensajes_->setColumnWidth(column, kMessageColumnWidths[column]);

  auto* rows = new QSplitter(Qt::Vertical, central);
  rows->setObjectName("splMessages");
  rows->addWidget(sides);
  rows->addWidget(lvMensajes_);
  // Extra height goes to the tree and the drive list, and the messages keep theirs.
  rows->setStretchFactor(0, 1);
  rows->setSizes({kMainWindowHeight - kMessagesHeight, kMessagesHeight});
  layout->addWidget(rows, 1);
  setCentralWidget(central);

  // Lies on the central widget outside its layout, so it covers the views without moving them.
  loading_panel_ = new TLoadingPanel(central);
  connect(loading_panel_, &TLoadingPanel::cancelRequested, this, &TfrmMain::fnCancelCommand);

  lblStatusServer_ = new QLabel(statusBar());
  lblStatusServer_->setObjectName("lblStatusServer");
  statusBar()->addWidget(lblStatusServer_, 1);
  auto* site = new QLabel(kWebSite, statusBar());
  site->setObjectName("lblStatusWebSite");
  statusBar()->addPermanentWidget(site);
  statusBar()->setSizeGripEnabled(true);

  // These are disabled while a command runs, because their handlers lead to the core. The message
  // list is left out: it shows the model's own copies and has no handler, so it can still be read
  // and scrolled.
  command_widgets_ << txtSearch_ << tvUsersGroups_ << lvNetworkDrives_;
}

void TfrmMain::CreateShortcuts() {
  const auto on = [this](QWidget* widget, QKeySequence keys, auto handler) {
    // Works just while that widget has the focus. Delete therefore removes an object in the tree
    // and a drive in the list, and still edits text in the search box.
    auto* shortcut = new QShortcut(keys, widget, nullptr, nullptr, Qt::WidgetShortcut);
    connect(shortcut, &QShortcut::activated, this, handler);
  };
  on(tvUsersGroups_, QKeySequence::Delete, [this] { DeleteSelectedObject(); });
  // Qt treats the main Return key and the keypad's Enter as two keys, so both are bound.
  on(tvUsersGroups_, QKeySequence(Qt::Key_Return), [this] { OpenSelectedNode(); });
  on(tvUsersGroups_, QKeySequence(Qt::Key_Enter), [this] { OpenSelectedNode(); });
  on(lvNetworkDrives_, QKeySequence::Delete, [this] { DeleteSelectedDrive(); });
  // Esc anywhere in the window cancels the running request.
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &TfrmMain::fnCancelCommand);
  auto* search = new QShortcut(QKeySequence::Find, this);
  connect(search, &QShortcut::activated, this, [this] {
    txtSearch_->setFocus();
    txtSearch_->selectAll();
  });
  // Down from the search box goes to the tree.
  on(txtSearch_, QKeySequence(Qt::Key_Down), [this] { tvUsersGroups_->setFocus(); });
}

// Starts `work` on the worker thread and returns at once. True means started, not done: the
// outcome shows when the finished handler refreshes the views. False means another command is
// running, and then `work` is dropped, not queued. `work` must not touch widgets, as it runs off
// the GUI thread.
bool TfrmMain::fnRunCommand(std::function<void()> work) {
  if (busy_) return false;
  busy_ = true;
  console_.Api().fnAllowRequests();  // a cancel ends the command it was given for, no later one
  for (QWidget* widget : command_widgets_) widget->setEnabled(false);
  // With busy_ already set, this leaves just the commands of UsableWhileBusy enabled.
  UpdateCommands();
  loading_panel_->fnShow();
  // Comes last, so the window is locked before the worker first touches the core.
  running_.setFuture(QtConcurrent::run(&worker_, std::move(work)));
  return true;
}

// Asks the running requests to stop and does not wait. The window stays locked until the work
// returns and the finished handler runs. It is called beside the worker, so it must touch nothing
// of the core but the Api. With no command running it does nothing.
void TfrmMain::fnCancelCommand() {
  if (busy_) console_.Api().fnCancelRequests();
}

void TfrmMain::fnSynchronize() {
  fnRunCommand([this] { console_.fnSynchronize(); });
}

// Reads the core throughout, so call it just when no command is running. UpdateCommands comes last
// because it depends on the list's selection, which the earlier steps can change.
void TfrmMain::fnRefreshViews() {
  RefreshTree();
  RefreshList();
  RefreshInfoPanel();
  RefreshMessages();
  RefreshStatusBar();
  UpdateCommands();
}

std::optional<NodeRef> TfrmMain::SelectedNode() const {
  const QModelIndex index = tvUsersGroups_->currentIndex();
  // Qt can keep a current index that is not selected, so both are asked for; a tree with nothing
  // highlighted gives no node.
  if (!index.isValid() || !tvUsersGroups_->selectionModel()->isSelected(index)) return std::nullopt;
  // The display text doubles as the node's name for the core, so the model must show the name
  // unadorned.
  return NodeRef{static_cast<NodeKind>(index.data(TUserTreeModel::kNodeKindRole).toInt()),
                 index.data().toString().toStdString()};
}

void TfrmMain::RefreshTree() {
  const TUserTree& tree = console_.Tree();
  // An unchanged revision leaves the tree alone, and with it the folders the user has closed and
  // the scroll position.
  if (tree.Revision() == shown_tree_revision_) return;
  shown_tree_revision_ = tree.Revision();
  // Taken before fnSetTree, as the old indexes need not survive it. The node is looked up
  // afterwards by kind and name; if it is gone, fnSelectNode finds nothing and returns false.
  const std::optional<NodeRef> selected = SelectedNode();
  tree_model_->fnSetTree(tree);
  tvUsersGroups_->expandAll();
  if (selected) fnSelectNode(*selected);
}

bool TfrmMain::fnSelectNode(const NodeRef& node) {
  const QModelIndex found = tree_model_->fnIndexOf(node);
  if (!found.isValid()) return false;
  tvUsersGroups_->setCurrentIndex(found);
  tvUsersGroups_->scrollTo(found);
  return true;
}

void TfrmMain::RefreshList() {
  list_model_->fnSetRows(console_.ListRows());
  const TDriveListOrder& order = console_.ListOrder();
  QHeaderView* header = lvNetworkDrives_->header();
  // The arrow is a mark and does not sort: the rows arrive from the core already in order. Without
  // a sort column it is hidden.
  header->setSortIndicatorShown(order.Column().has_value());
  if (order.Column()) {
    header->setSortIndicator(static_cast<int>(*order.Column()),
                             order.Descending() ? Qt::DescendingOrder : Qt::AscendingOrder);
  }
  // With no user or group shown the list is hidden, and list_area keeps its place.
  lvNetworkDrives_->setVisible(console_.Shown().has_value());
}

void TfrmMain::RefreshInfoPanel() {
  const InfoPanel& info = console_.Info();
  iInfoPic_->setPixmap(fnInfoPicture(info.picture));
  lblInfoCategoria_->setText(Text(info.category));
  lblInfoDesc01_->setText(Text(info.desc01));
  lblInfoDesc02_->setText(Text(info.desc02));
  lblInfoDesc03_->setText(Text(info.desc03));
}

void TfrmMain::RefreshMessages() {
  // Without new entries the selection stays put, so a refresh does not pull the user away from an
  // older message being read.
  if (!messages_model_->fnAppendNew(console_.Messages())) return;
  // The newest entry is selected and in view; the focus stays where the administrator works.
  const QModelIndex newest = messages_model_->index(messages_model_->rowCount() - 1, 0);
  lvMensajes_->setCurrentIndex(newest);
  lvMensajes_->scrollTo(newest);
}

void TfrmMain::RefreshStatusBar() {
  lblStatusServer_->setText(Text(fnStatusText(settings_.Servidor(), console_)));
}

// The row number is also an index into console_.ListRows(), because RefreshList copies those rows
// in order. Whatever changes the core's rows must therefore refresh the list before this is used
// again. It gives nothing while a command runs or when no user or group is shown.
std::optional<int> TfrmMain::SelectedListRow() const {
  if (busy_ || !console_.Shown()) return std::nullopt;
  const QModelIndexList rows = lvNetworkDrives_->selectionModel()->selectedRows();
  if (rows.isEmpty()) return std::nullopt;
  return rows.front().row();
}

// Works in two passes: the first gives each action its state from busy_ alone, the second narrows
// the drive commands by what the core allows and whether a row is selected.
void TfrmMain::UpdateCommands() {
  for (std::size_t command = 0; command < actions_.size(); ++command) {
    actions_[command]->setEnabled(!busy_ || UsableWhileBusy(static_cast<Command>(command)));
  }
  if (busy_) return;  // the core is the running command's until it ends
  const CommandStates states = fnCommandStates(console_, busy_, SelectedListRow().has_value());
  Action(Command::kAddDrive)->setEnabled(states.add_drive);
  for (Command command : {Command::kDeleteDrive, Command::kEditDrive, Command::kCopyDrivePath, Command::kOpenDrivePath}) {
    Action(command)->setEnabled(states.row_commands);
  }
}

void TfrmMain::OpenSelectedNode() {
  const std::optional<NodeRef> node = SelectedNode();
  if (!node || busy_) return;
  // Runs here on the GUI thread and not through fnRunCommand, hence the busy_ test above.
  console_.fnOpenNode(*node);
  fnRefreshViews();
}

void TfrmMain::ShowTreeMenu(const QPoint& position) {
  if (busy_) return;
  // The menu acts on the node under the pointer.
  const QModelIndex under = tvUsersGroups_->indexAt(position);
  // A click on empty space leaves the selection as it was, and the menu is then built for that.
  if (under.isValid()) tvUsersGroups_->setCurrentIndex(under);
  const TreeMenu menu = console_.fnTreeMenu(SelectedNode());
  // The shared actions stay as they are elsewhere: the menu holds only the ones it offers.
  tree_menu_->clear();
  if (menu.add_user) tree_menu_->addAction(Action(Command::kAddUser));
  if (menu.add_group) tree_menu_->addAction(Action(Command::kAddGroup));
  QAction* remove = Action(Command::kDeleteObject);
  remove->setText(Text(menu.delete_caption));
  remove->setEnabled(menu.delete_enabled);
  // With no kind to delete, an empty icon replaces whatever an earlier opening left on the action.
  remove->setIcon(!menu.delete_kind ? QIcon()
                  : fnConsoleIcon(*menu.delete_kind == NodeKind::kGroup ? ConsoleIcon::kDeleteGroup
                                                                       : ConsoleIcon::kDeleteUser));
  if (menu.delete_shown) tree_menu_->addAction(remove);
  Action(Command::kConsolidate)->setEnabled(menu.consolidate_enabled);
  if (menu.consolidate_shown) tree_menu_->addAction(Action(Command::kConsolidate));
  tree_menu_->addSeparator();
  tree_menu_->addAction(Action(Command::kSynchronize));
  tree_menu_->popup(tvUsersGroups_->viewport()->mapToGlobal(position));
}

void TfrmMain::DeleteSelectedObject() {
  const std::optional<NodeRef> node = SelectedNode();
  // The Delete key gets here without the menu, so the selection and busy_ are checked again.
  if (!node || busy_) {
    QAction* remove = Action(Command::kDeleteObject);
    remove->setEnabled(false);
    remove->setText("Delete");
    return;
  }
  const std::optional<Question> question = console_.fnAskDeleteObject(*node);
  if (!question) {
    fnRefreshViews();  // a node of this run only: gone without asking
    return;
  }
  if (!AskYesNo(this, *question)) return;
  // The node is copied into the work, because this method returns before the worker is done.
  fnRunCommand([this, node = *node] { console_.fnDeleteObject(node); });
}

void TfrmMain::DeleteSelectedDrive() {
  const std::optional<int> row = SelectedListRow();
  if (!row || busy_) return;
  if (!AskYesNo(this, TConsole::fnDeleteDriveQuestion())) return;
  // The id is looked up here, while the core is free, and goes along as a copy, so the deletion
  // does not depend on a row number.
  const std::string id = console_.ListRows()[static_cast<std::size_t>(*row)].cells[static_cast<int>(DriveColumn::kId)];
  fnRunCommand([this, id] { console_.fnDeleteDrive(id); });
}

void TfrmMain::CopyDrivePath() {
  const std::optional<int> row = SelectedListRow();
  // SelectedListRow gives nothing while a command runs, so the core's rows can be read below
  // without a test of busy_.
  if (!row) return;
  QGuiApplication::clipboard()->setText(
      Text(console_.ListRows()[static_cast<std::size_t>(*row)].cells[static_cast<int>(DriveColumn::kPath)]));
}

void TfrmMain::OpenDrivePath() {
  const std::optional<int> row = SelectedListRow();
  if (!row) return;
  fnOpenUrl(fnDrivePathUrl(
      Text(console_.ListRows()[static_cast<std::size_t>(*row)].cells[static_cast<int>(DriveColumn::kPath)])));
}

void TfrmMain::ShowAbout() {
  TfrmAbout about(this);
  about.exec();
}

void TfrmMain::ShowPreferences() {
  TPreferencesForm preferences(this, settings_);
  // A new server: show what it holds, so the view and the commands speak of the same one. While a
  // command runs, the new name applies from its next request on.
  if (preferences.exec() == QDialog::Accepted) fnSynchronize();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // The running command ends at once once its request is cancelled; the core must not outlive it.
  fnCancelCommand();
  // Blocks the GUI thread until the work returns, or not at all when nothing runs.
  running_.waitForFinished();
  QMainWindow::closeEvent(event);
}

}  // namespace tessary
