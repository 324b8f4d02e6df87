/*
 * Builds the Preferences dialog and writes its server name and language back to the console's
 * settings. The constructor fills both fields from the settings and lays out three tabs above a
 * row of buttons. Nothing is stored until OK is clicked: the handler checks the server name,
 * applies both values in one call and closes the dialog only if that succeeds. A refused name or a
 * failed save leaves the dialog open with the input intact, and Cancel closes it without touching
 * the settings.
 */
#include "console/qt/preferences_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>

#include "console/core/console_settings.h"
#include "console/core/window_rules.h"
#include "console/qt/message_boxes.h"

namespace tessary {
namespace {

// The language list's flags, drawn: stripes given from top to bottom with their heights in 1/10.
QIcon Flag(const std::initializer_list<std::pair<QColor, int>>& stripes, bool cross) {
  QPixmap flag(24, 16);
  QPainter painter(&flag);
  double top = 0;
  for (const auto& [colour, tenths] : stripes) {
    painter.fillRect(QRectF(0, top, 24, 16.0 * tenths / 10), colour);
    top += 16.0 * tenths / 10;
  }
  // Both bars are centred on the 24 by 16 picture: 10 + 4 + 10 across and 6 + 4 + 6 down.
  if (cross) {
    painter.fillRect(QRectF(10, 0, 4, 16), QColor(200, 16, 46));
    painter.fillRect(QRectF(0, 6, 24, 4), QColor(200, 16, 46));
  }
  // The outline is drawn last, over the colours, so that a white flag stands out from a white
  // list. A one-pixel pen makes the rectangle one larger than its given size, so 23 by 15 covers
  // the picture's outermost pixels.
  painter.setPen(QColor(120, 120, 120));
  painter.drawRect(0, 0, 23, 15);
  return QIcon(flag);
}

QCheckBox* DisabledOption(const QString& text, QWidget* page) {
  auto* option = new QCheckBox(text, page);
  option->setEnabled(false);
  return option;
}

}  // namespace

TPreferencesForm::TPreferencesForm(QWidget* owner, TConsoleSettings& settings) : QDialog(owner), settings_(settings) {
  setObjectName("PreferencesForm");
  setWindowTitle("Preferences");

  // Every widget here gets a parent, so Qt deletes them all together with the dialog.
  auto* pages = new QTabWidget(this);
  pages->setObjectName("PageControl");

  auto* general = new QWidget(pages);
  auto* general_layout = new QVBoxLayout(general);
  auto* server_label = new QLabel("Server (hostname or IP)", general);
  txtServerName_ = new QLineEdit(QString::fromStdString(settings_.Servidor()), general);
  txtServerName_->setObjectName("txtServerName");
  txtServerName_->setAccessibleName("Server (hostname or IP)");
  server_label->setBuddy(txtServerName_);
  auto* disable_alerts = new QCheckBox("Disable alert messages", general);
  disable_alerts->setObjectName("CheckBoxDisableBalloonMessages");
  general_layout->addWidget(server_label);
  general_layout->addWidget(txtServerName_);
  general_layout->addSpacing(8);
  general_layout->addWidget(disable_alerts);
  general_layout->addWidget(DisabledOption("Minimize to the system tray on startup", general));
  general_layout->addWidget(DisabledOption("Connect the drives on startup", general));
  general_layout->addWidget(DisabledOption("Start automatically with Windows", general));
  general_layout->addStretch();
  pages->addTab(general, "General");

  auto* language = new QWidget(pages);
  auto* language_layout = new QVBoxLayout(language);
  auto* language_label = new QLabel("Select your desired language:", language);
  ComboBoxLanguages_ = new QComboBox(language);
  ComboBoxLanguages_->setObjectName("ComboBoxLanguages");
  ComboBoxLanguages_->setAccessibleName("Language");
  ComboBoxLanguages_->setIconSize(QSize(24, 16));
  // The position in this list is the value stored as the language: 0 for English, 1 for Spanish.
  // Add new languages at the end, since reordering would change the meaning of settings already
  // saved.
  ComboBoxLanguages_->addItem(Flag({{QColor(255, 255, 255), 10}}, true), "English");
  // The two escapes are the UTF-8 bytes of the n with tilde. The second ends there only because
  // "o" is no hex digit; a letter from a to f in its place would be read as part of the escape.
  ComboBoxLanguages_->addItem(
      Flag({{QColor(170, 21, 27), 25}, {QColor(241, 191, 0), 50}, {QColor(170, 21, 27), 25}}, false),
      QString::fromUtf8("Espa\xC3\xB1ol"));
  // The stored position, so that OK keeps it unless the administrator picks another.
  const int stored = settings_.Lenguaje();
  // With two entries, a stored 1 selects Spanish, while -1 or 5 falls back to English; OK then
  // passes 0 on to the settings.
  ComboBoxLanguages_->setCurrentIndex(stored >= 0 && stored < ComboBoxLanguages_->count() ? stored : 0);
  language_label->setBuddy(ComboBoxLanguages_);
  language_layout->addWidget(language_label);
  language_layout->addWidget(ComboBoxLanguages_);
  language_layout->addStretch();
  pages->addTab(language, "Language");

  auto* advanced = new QWidget(pages);
  auto* advanced_layout = new QVBoxLayout(advanced);
  advanced_layout->addWidget(DisabledOption("Do not allow duplicates", advanced));
  advanced_layout->addWidget(DisabledOption("Use forced disconnect", advanced));
  advanced_layout->addWidget(DisabledOption("Disconnect unknown network drives on startup", advanced));
  advanced_layout->addWidget(DisabledOption("Remove all network drives on exit", advanced));
  advanced_layout->addStretch();
  pages->addTab(advanced, "Advanced");

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("ButtonOK");
  // Return in the server field triggers OK.
  ok->setDefault(true);
  QPushButton* cancel = buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
  cancel->setObjectName("ButtonCancel");
  QPushButton* apply = buttons->addButton("&Apply", QDialogButtonBox::ApplyRole);
  apply->setObjectName("ButtonApply");
  apply->setEnabled(false);
  // OK goes to the handler rather than straight to accept(), so that it can keep the dialog open.
  connect(ok, &QPushButton::clicked, this, &TPreferencesForm::ButtonOKClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages);
  layout->addWidget(buttons);
  pages->setCurrentIndex(0);
  // Done last, when the layout holds everything and the size hint counts it all. The dialog is at
  // least 380 by 260, larger if its contents need it, and cannot be resized.
  setFixedSize(sizeHint().expandedTo(QSize(380, 260)));
}

void TPreferencesForm::ButtonOKClick() {
  const std::string typed = txtServerName_->text().toStdString();
  // An empty result means the name is refused. Otherwise the returned text is what gets stored,
  // not the typed one.
  const std::optional<std::string> server = fnServerSettingToStore(typed);
  if (!server) {
    fnShowRefusal(this, fnBadServerNameRefusal(typed));
    // Puts the cursor back in the field to be corrected.
    txtServerName_->setFocus();
    return;
  }
  // Caught here because Qt does not support exceptions leaving a slot through its event loop.
  try {
    settings_.fnApply(*server, ComboBoxLanguages_->currentIndex());
  } catch (const std::exception& error) {
    QMessageBox::critical(this, "Error", QString::fromStdString(error.what()));
    return;
  }
  // Reached only after the settings were applied, so an accepted dialog means the values were
  // handed over without an error.
  accept();
}

}  // namespace tessary
