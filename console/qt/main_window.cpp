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
#include <QStandardItemModel>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "console/core/console_settings.h"
#include "console/qt/about_form.h"
#include "console/qt/loading_panel.h"
#include "console/qt/message_boxes.h"
#include "console/qt/preferences_form.h"
#include "console/qt/shell_open.h"
#include "console/qt/user_tree_model.h"

namespace tessary {
namespace {

constexpr const char* kCaption = "Velmora v1.0";

const char* const kListColumns[kDriveColumnCount] = {"ID", "Drive", "Path", "O. Username", "O. Password"};
constexpr int kListColumnWidths[kDriveColumnCount] = {80, 60, 250, 150, 150};

QString Text(const std::string& text) { return QString::fromStdString(text); }

ConsoleIcon EntryIcon(EntryKind kind) {
  switch (kind) {
    case EntryKind::kSuccess: return ConsoleIcon::kSuccess;
    case EntryKind::kWarning: return ConsoleIcon::kWarning;
    case EntryKind::kError: return ConsoleIcon::kError;
  }
  return ConsoleIcon::kError;
}

QTreeView* ReportList(const char* name, const QString& accessible_name, QWidget* parent) {
  auto* view = new QTreeView(parent);
  view->setObjectName(name);
  view->setAccessibleName(accessible_name);
  view->header()->setAccessibleName(accessible_name + " columns");
  view->setRootIsDecorated(false);
  view->setItemsExpandable(false);
  view->setUniformRowHeights(true);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setAllColumnsShowFocus(true);
  return view;
}

}  // namespace

TfrmMain::TfrmMain(TConsole& console, TConsoleSettings& settings, QWidget* parent)
    : QMainWindow(parent), console_(console), settings_(settings) {
  setObjectName("frmMain");
  setWindowTitle(kCaption);
  setFont(QFont("Verdana", 8));
  worker_.setMaxThreadCount(1);
  worker_.setExpiryTimeout(-1);
  CreateActions();
  CreateMenus();
  CreateToolbars();
  CreateViews();
  CreateShortcuts();
  ConnectDriveCommands();
  ConnectDatabaseCommands();
  connect(&running_, &QFutureWatcher<void>::finished, this, [this] {
    busy_ = false;
    loading_panel_->hide();
    for (QWidget* widget : command_widgets_) widget->setEnabled(true);
    fnRefreshViews();
    emit commandFinished();
  });
  resize(914, 561);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  fnRefreshViews();
}

TfrmMain::~TfrmMain() { running_.waitForFinished(); }

QAction* TfrmMain::NewAction(const char* name, const QString& text, std::optional<ConsoleIcon> icon) {
  auto* action = new QAction(text, this);
  action->setObjectName(name);
  if (icon) action->setIcon(fnConsoleIcon(*icon));
  return action;
}

void TfrmMain::CreateActions() {
  const auto synchronize = [this] { fnSynchronize(); };
  const auto delete_drive = [this] { DeleteSelectedDrive(); };

  // "&File" menu. The add commands are connected with the pickers (ConnectDriveCommands).
  NewAction("mnuAddUser", "Add user...", ConsoleIcon::kAddUser)->setShortcut(QKeySequence("Ctrl+A"));
  NewAction("mnuAddGroup", "Add group...", ConsoleIcon::kAddGroup)->setShortcut(QKeySequence("Ctrl+G"));
  QAction* sync = NewAction("mnuSynchronize", "Synchronize with server", ConsoleIcon::kSynchronize);
  sync->setShortcuts({QKeySequence("Ctrl+R"), QKeySequence(Qt::Key_F5)});
  connect(sync, &QAction::triggered, this, synchronize);
  connect(NewAction("mnuSalir", "&Salir"), &QAction::triggered, this, &QWidget::close);

  // "&Drive" menu.
  NewAction("mnuAddDrive2", "Add network drive...", ConsoleIcon::kAddDrive)->setShortcut(QKeySequence("Ctrl+D"));
  connect(NewAction("mnuDeleteDrive2", "Delete network drive...", ConsoleIcon::kDeleteDrive), &QAction::triggered,
          this, delete_drive);

  // "&Tools" menu.
  QAction* preferences = NewAction("mnuOpciones", "Preferences...", ConsoleIcon::kPreferences);
  preferences->setShortcut(QKeySequence("Ctrl+Alt+C"));
  connect(preferences, &QAction::triggered, this, &TfrmMain::ShowPreferences);
  NewAction("mnuGetClientApp", "Get client application...");

  // "Data&base" menu: its commands come with the database dialogs.
  NewAction("mnuExportDatabase", "Export Database...");
  NewAction("mnuImportDatabase", "Import Database...");
  NewAction("mnuClearDatabase", "Clear all database...");

  // "&Help" menu.
  NewAction("mnuContents", "Contents...", ConsoleIcon::kHelp)->setShortcut(QKeySequence(Qt::Key_F1));
  QAction* website = NewAction("mnuWebsite", "Website");
  website->setShortcut(QKeySequence("Ctrl+W"));
  connect(website, &QAction::triggered, this, [] { fnOpenUrl(QUrl(kWebSite)); });
  connect(NewAction("mnuAbout", "About...", ConsoleIcon::kAbout), &QAction::triggered, this, [this] {
    TfrmAbout about(this);
    about.exec();
  });

  // Toolbar buttons: the menu commands under their hints.
  NewAction("btnAddUser", "Add user", ConsoleIcon::kAddUser);
  NewAction("btnAddGroup", "Add group", ConsoleIcon::kAddGroup);
  connect(NewAction("btnSynchronize", "Synchronize with server", ConsoleIcon::kSynchronize), &QAction::triggered,
          this, synchronize);
  NewAction("btnAddDrive", "Add a drive", ConsoleIcon::kAddDrive);
  connect(NewAction("btnDeleteDrive", "Delete drive", ConsoleIcon::kDeleteDrive), &QAction::triggered, this,
          delete_drive);
  NewAction("btnDeployGpo", "Deploy using a Group Policy Logon GPO", ConsoleIcon::kDeploy);
  NewAction("btnHelp", "Help", ConsoleIcon::kHelp);
  QAction* about_button = NewAction("btnAbout", "About", ConsoleIcon::kAbout);
  connect(about_button, &QAction::triggered, findChild<QAction*>("mnuAbout"), &QAction::trigger);

  // The tree's menu; fnTreeMenu decides what it shows.
  NewAction("mnuAddUser4", "Add user", ConsoleIcon::kAddUser);
  NewAction("mnuAddGroup4", "Add group", ConsoleIcon::kAddGroup);
  connect(NewAction("mnuDeleteObject4", "Delete"), &QAction::triggered, this, &TfrmMain::DeleteSelectedObject);
  NewAction("mnuConsolidate4", "Consolidate drives...");  // a user's effective drives
  connect(NewAction("mnuSynchronize4", "Synchronize with server", ConsoleIcon::kSynchronize), &QAction::triggered,
          this, synchronize);

  // The assignment list's menu.
  NewAction("mnuAddDrive3", "Add drive", ConsoleIcon::kAddDrive);
  NewAction("mnuEditDrive3", "Edit network drive...");
  connect(NewAction("mnuDeleteDrive3", "Delete drive", ConsoleIcon::kDeleteDrive), &QAction::triggered, this,
          delete_drive);
  connect(NewAction("mnuCopyDrivePath", "Copy drive path"), &QAction::triggered, this, &TfrmMain::CopyDrivePath);
  connect(NewAction("mnuOpenDrivePath", "Open the drive path on Explorer"), &QAction::triggered, this,
          &TfrmMain::OpenDrivePath);
  QAction* list_sync = NewAction("mnuSynchronize3", "Synchronize with server", ConsoleIcon::kSynchronize);
  list_sync->setShortcut(QKeySequence("Ctrl+R"));
  list_sync->setShortcutContext(Qt::WidgetShortcut);  // shown in the menu; the window's own shortcut acts
  connect(list_sync, &QAction::triggered, this, synchronize);
}

void TfrmMain::CreateMenus() {
  const auto action = [this](const char* name) { return findChild<QAction*>(name); };
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu");
  bar->setContextMenuPolicy(Qt::PreventContextMenu);

  QMenu* file = bar->addMenu("&File");
  file->setObjectName("mnuFile");
  file->addActions({action("mnuAddUser"), action("mnuAddGroup")});
  file->addSeparator();
  file->addAction(action("mnuSynchronize"));
  file->addSeparator();
  file->addAction(action("mnuSalir"));

  QMenu* drive = bar->addMenu("&Drive");
  drive->setObjectName("mnuDrive");
  drive->addActions({action("mnuAddDrive2"), action("mnuDeleteDrive2")});

  QMenu* tools = bar->addMenu("&Tools");
  tools->setObjectName("mnuTools");
  tools->addAction(action("mnuOpciones"));
  tools->addSeparator();
  tools->addAction(action("mnuGetClientApp"));

  // "&Drive" has Alt+D already.
  QMenu* database = bar->addMenu("Data&base");
  database->setObjectName("mnuDatabase");
  database->addActions({action("mnuExportDatabase"), action("mnuImportDatabase")});
  database->addSeparator();
  database->addAction(action("mnuClearDatabase"));

  QMenu* help = bar->addMenu("&Help");
  help->setObjectName("mnuHelp");
  help->addActions({action("mnuContents"), action("mnuWebsite")});
  help->addSeparator();
  help->addAction(action("mnuAbout"));

  tree_menu_ = new QMenu(this);
  tree_menu_->setObjectName("pmUsersGroups");
  tree_menu_->addActions({action("mnuAddUser4"), action("mnuAddGroup4"), action("mnuDeleteObject4"),
                          action("mnuConsolidate4")});
  tree_menu_->addSeparator();
  tree_menu_->addAction(action("mnuSynchronize4"));

  list_menu_ = new QMenu(this);
  list_menu_->setObjectName("pmNetworkDrives");
  list_menu_->addActions({action("mnuAddDrive3"), action("mnuEditDrive3"), action("mnuDeleteDrive3")});
  list_menu_->addSeparator();
  QMenu* copy = list_menu_->addMenu("Copy");
  copy->setObjectName("mnuCopy");
  copy->addAction(action("mnuCopyDrivePath"));
  list_menu_->addSeparator();
  list_menu_->addAction(action("mnuOpenDrivePath"));
  list_menu_->addSeparator();
  list_menu_->addAction(action("mnuSynchronize3"));
}

void TfrmMain::CreateToolbars() {
  const auto action = [this](const char* name) { return findChild<QAction*>(name); };
  const auto toolbar = [this](const char* name, const QString& title) {
    QToolBar* bar = addToolBar(title);
    bar->setObjectName(name);
    bar->setAccessibleName(title);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(16, 16));
    return bar;
  };
  setContextMenuPolicy(Qt::NoContextMenu);  // the bars cannot be hidden or rearranged
  QToolBar* users = toolbar("tbUsers", "Users and groups");
  users->addActions({action("btnAddUser"), action("btnAddGroup"), action("btnSynchronize")});
  QToolBar* drives = toolbar("tbDrives", "Drives");
  drives->addActions({action("btnAddDrive"), action("btnDeleteDrive")});
  QToolBar* help = toolbar("tbHelp", "Help");
  help->setToolButtonStyle(Qt::ToolButtonFollowStyle);
  help->addAction(action("btnDeployGpo"));
  help->addAction(action("btnHelp"));
  help->addAction(action("btnAbout"));
  // The deploy button carries its caption beside its picture; the others are pictures only.
  if (auto* deploy = qobject_cast<QToolButton*>(help->widgetForAction(action("btnDeployGpo")))) {
    deploy->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  }
  command_widgets_ << menuBar() << users << drives << help;
}

QWidget* TfrmMain::CreateInfoPanel() {
  auto* panel = new QWidget(this);
  panel->setObjectName("pnInfo");
  panel->setFixedHeight(61);
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Base));
  panel->setPalette(palette);
  iInfoPic_ = new QLabel(panel);
  iInfoPic_->setObjectName("iInfoPic");
  iInfoPic_->setFixedSize(48, 48);
  const auto label = [panel](const char* name) {
    auto* created = new QLabel(panel);
    created->setObjectName(name);
    created->setTextInteractionFlags(Qt::TextSelectableByMouse);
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
  connect(txtSearch_, &QLineEdit::textChanged, this, [this](const QString& text) {
    tree_model_->fnSetFilter(text);
    tvUsersGroups_->expandAll();
  });
  connect(tvUsersGroups_, &QTreeView::doubleClicked, this, [this] { OpenSelectedNode(); });
  connect(tvUsersGroups_, &QWidget::customContextMenuRequested, this, &TfrmMain::ShowTreeMenu);
  connect(tvUsersGroups_, &QTreeView::expanded, this,
          [this](const QModelIndex& index) { tree_model_->fnSetFolderOpen(index, true); });
  connect(tvUsersGroups_, &QTreeView::collapsed, this,
          [this](const QModelIndex& index) { tree_model_->fnSetFolderOpen(index, false); });
  tree_layout->addWidget(txtSearch_);
  tree_layout->addWidget(tvUsersGroups_);

  // The shown user's or group's assignments.
  list_model_ = new QStandardItemModel(0, kDriveColumnCount, this);
  for (int column = 0; column < kDriveColumnCount; ++column) {
    list_model_->setHorizontalHeaderItem(column, new QStandardItem(kListColumns[column]));
  }
  lvNetworkDrives_ = ReportList("lvNetworkDrives", "Network drives", central);
  lvNetworkDrives_->setModel(list_model_);
  for (int column = 0; column < kDriveColumnCount; ++column) lvNetworkDrives_->setColumnWidth(column, kListColumnWidths[column]);
  lvNetworkDrives_->header()->setSectionsClickable(true);
  lvNetworkDrives_->header()->setSortIndicatorShown(false);
  lvNetworkDrives_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lvNetworkDrives_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    console_.fnSortByColumn(static_cast<DriveColumn>(column));
    RefreshList();
  });
  connect(lvNetworkDrives_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateCommands(); });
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
  sides->setStretchFactor(1, 1);
  sides->setSizes({211, 914 - 211});

  // The message list.
  messages_model_ = new QStandardItemModel(0, 2, this);
  messages_model_->setHorizontalHeaderLabels({"Messages", "Time"});
  lvMensajes_ = ReportList("lvMensajes", "Messages", central);
  lvMensajes_->setModel(messages_model_);
  lvMensajes_->setColumnWidth(0, 720);
  lvMensajes_->setColumnWidth(1, 160);

  auto* rows = new QSplitter(Qt::Vertical, central);
  rows->setObjectName("splMessages");
  rows->addWidget(sides);
  rows->addWidget(lvMensajes_);
  rows->setStretchFactor(0, 1);
  rows->setSizes({561 - 113, 113});
  layout->addWidget(rows, 1);
  setCentralWidget(central);

  loading_panel_ = new TLoadingPanel(central);

  lblStatusServer_ = new QLabel(statusBar());
  lblStatusServer_->setObjectName("lblStatusServer");
  statusBar()->addWidget(lblStatusServer_, 1);
  auto* site = new QLabel(kWebSite, statusBar());
  site->setObjectName("lblStatusWebSite");
  statusBar()->addPermanentWidget(site);
  statusBar()->setSizeGripEnabled(true);

  command_widgets_ << txtSearch_ << tvUsersGroups_ << lvNetworkDrives_;
}

void TfrmMain::CreateShortcuts() {
  const auto on = [this](QWidget* widget, QKeySequence keys, auto handler) {
    auto* shortcut = new QShortcut(keys, widget, nullptr, nullptr, Qt::WidgetShortcut);
    connect(shortcut, &QShortcut::activated, this, handler);
  };
  on(tvUsersGroups_, QKeySequence::Delete, [this] { DeleteSelectedObject(); });
  on(tvUsersGroups_, QKeySequence(Qt::Key_Return), [this] { OpenSelectedNode(); });
  on(tvUsersGroups_, QKeySequence(Qt::Key_Enter), [this] { OpenSelectedNode(); });
  on(lvNetworkDrives_, QKeySequence::Delete, [this] { DeleteSelectedDrive(); });
  auto* search = new QShortcut(QKeySequence::Find, this);
  connect(search, &QShortcut::activated, this, [this] {
    txtSearch_->setFocus();
    txtSearch_->selectAll();
  });
  // Down from the search box goes to the tree.
  on(txtSearch_, QKeySequence(Qt::Key_Down), [this] { tvUsersGroups_->setFocus(); });
}

bool TfrmMain::fnRunCommand(std::function<void()> work) {
  if (busy_) return false;
  busy_ = true;
  for (QWidget* widget : command_widgets_) widget->setEnabled(false);
  loading_panel_->fnShow();
  running_.setFuture(QtConcurrent::run(&worker_, std::move(work)));
  return true;
}

void TfrmMain::fnSynchronize() {
  fnRunCommand([this] { console_.fnLoadUsersAndGroups(true); });
}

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
  if (!index.isValid() || !tvUsersGroups_->selectionModel()->isSelected(index)) return std::nullopt;
  return NodeRef{static_cast<NodeKind>(index.data(TUserTreeModel::kNodeKindRole).toInt()),
                 index.data().toString().toStdString()};
}

void TfrmMain::RefreshTree() {
  const TUserTree& tree = console_.Tree();
  if (tree.Revision() == shown_tree_revision_) return;
  shown_tree_revision_ = tree.Revision();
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
  const std::vector<DriveListRow>& rows = console_.ListRows();
  list_model_->removeRows(0, list_model_->rowCount());
  const QIcon drive = fnConsoleIcon(ConsoleIcon::kDrive);
  const QIcon duplicate = fnConsoleIcon(ConsoleIcon::kDuplicate);
  for (const DriveListRow& row : rows) {
    QList<QStandardItem*> cells;
    for (const std::string& cell : row.cells) {
      auto* item = new QStandardItem(Text(cell));
      item->setEditable(false);
      cells.append(item);
    }
    cells.front()->setIcon(row.duplicate ? duplicate : drive);
    cells.front()->setData(row.duplicate ? "duplicate" : "drive", Qt::AccessibleDescriptionRole);
    list_model_->appendRow(cells);
  }
  const TDriveListOrder& order = console_.ListOrder();
  QHeaderView* header = lvNetworkDrives_->header();
  header->setSortIndicatorShown(order.Column().has_value());
  if (order.Column()) {
    header->setSortIndicator(static_cast<int>(*order.Column()),
                             order.Descending() ? Qt::DescendingOrder : Qt::AscendingOrder);
  }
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
  const std::vector<MessageEntry>& messages = console_.Messages();
  const auto shown = static_cast<std::size_t>(messages_model_->rowCount());
  if (shown == messages.size()) return;
  for (std::size_t i = shown; i < messages.size(); ++i) {
    auto* text = new QStandardItem(fnConsoleIcon(EntryIcon(messages[i].kind)), Text(messages[i].text));
    text->setEditable(false);
    auto* time = new QStandardItem(Text(fnMessageTimeText(messages[i].when)));
    time->setEditable(false);
    messages_model_->appendRow({text, time});
  }
  // The newest entry is selected and in view; the focus stays where the administrator works.
  const QModelIndex newest = messages_model_->index(messages_model_->rowCount() - 1, 0);
  lvMensajes_->setCurrentIndex(newest);
  lvMensajes_->scrollTo(newest);
}

void TfrmMain::RefreshStatusBar() {
  QString text = "Server: " + Text(settings_.Servidor());
  if (const std::optional<std::time_t> last = console_.LastSynchronized()) {
    text += "    Last synchronized: " + Text(fnMessageTimeText(*last));
  } else {
    text += "    Not synchronized";
  }
  if (!console_.bServerConnected()) text += "    Not connected";
  lblStatusServer_->setText(text);
}

std::optional<int> TfrmMain::SelectedListRow() const {
  if (busy_ || !console_.Shown()) return std::nullopt;
  const QModelIndexList rows = lvNetworkDrives_->selectionModel()->selectedRows();
  if (rows.isEmpty()) return std::nullopt;
  return rows.front().row();
}

void TfrmMain::UpdateCommands() {
  if (busy_) return;  // the core is the running command's until it ends
  const auto enable = [this](std::initializer_list<const char*> names, bool enabled) {
    for (const char* name : names) findChild<QAction*>(name)->setEnabled(enabled);
  };
  enable({"mnuAddDrive2", "btnAddDrive", "mnuAddDrive3"}, console_.fniCanAddDrive());
  enable({"mnuDeleteDrive2", "btnDeleteDrive", "mnuDeleteDrive3", "mnuEditDrive3", "mnuCopyDrivePath", "mnuOpenDrivePath"},
         SelectedListRow().has_value());
}

void TfrmMain::OpenSelectedNode() {
  const std::optional<NodeRef> node = SelectedNode();
  if (!node || busy_) return;
  console_.fnOpenNode(*node);
  fnRefreshViews();
}

void TfrmMain::ShowTreeMenu(const QPoint& position) {
  if (busy_) return;
  // The menu acts on the node under the pointer.
  const QModelIndex under = tvUsersGroups_->indexAt(position);
  if (under.isValid()) tvUsersGroups_->setCurrentIndex(under);
  const TreeMenu menu = console_.fnTreeMenu(SelectedNode());
  const auto set = [this](const char* name, bool visible, bool enabled) {
    QAction* action = findChild<QAction*>(name);
    action->setVisible(visible);
    action->setEnabled(enabled);
    return action;
  };
  set("mnuAddUser4", menu.add_user, true);
  set("mnuAddGroup4", menu.add_group, true);
  QAction* remove = set("mnuDeleteObject4", menu.delete_shown, menu.delete_enabled);
  remove->setText(Text(menu.delete_caption));
  remove->setIcon(!menu.delete_has_icon ? QIcon()
                  : menu.delete_caption == "Delete group" ? fnConsoleIcon(ConsoleIcon::kDeleteGroup)
                                                          : fnConsoleIcon(ConsoleIcon::kDeleteUser));
  set("mnuConsolidate4", menu.consolidate_shown, menu.consolidate_enabled);
  tree_menu_->popup(tvUsersGroups_->viewport()->mapToGlobal(position));
}

void TfrmMain::DeleteSelectedObject() {
  const std::optional<NodeRef> node = SelectedNode();
  if (!node || busy_) {
    QAction* remove = findChild<QAction*>("mnuDeleteObject4");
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
  fnRunCommand([this, node = *node] { console_.fnDeleteObject(node); });
}

void TfrmMain::DeleteSelectedDrive() {
  const std::optional<int> row = SelectedListRow();
  if (!row || busy_) return;
  if (!AskYesNo(this, TConsole::fnDeleteDriveQuestion())) return;
  const std::string id = console_.ListRows()[static_cast<std::size_t>(*row)].cells[static_cast<int>(DriveColumn::kId)];
  fnRunCommand([this, id] { console_.fnDeleteDrive(id); });
}

void TfrmMain::CopyDrivePath() {
  const std::optional<int> row = SelectedListRow();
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

void TfrmMain::ShowPreferences() {
  if (busy_) return;
  TPreferencesForm preferences(this, settings_);
  // A new server: show what it holds, so the view and the commands speak of the same one.
  if (preferences.exec() == QDialog::Accepted) fnSynchronize();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // A running request ends within its time-out; the core must not outlive it.
  running_.waitForFinished();
  QMainWindow::closeEvent(event);
}

}  // namespace tessary
