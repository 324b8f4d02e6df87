#pragma once
// The preferences dialog: the server the console talks to, and a language (only stored).

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace tessary {

class TConsoleSettings;

class TPreferencesForm : public QDialog {
  Q_OBJECT

 public:
  TPreferencesForm(QWidget* owner, TConsoleSettings& settings);

 private:
  // OK: a server name that is no host name or address is refused with a message and the dialog
  // stays open, as it does when the settings file cannot be written; else both settings are stored.
  void ButtonOKClick();

  TConsoleSettings& settings_;
  QLineEdit* txtServerName_ = nullptr;
  QComboBox* ComboBoxLanguages_ = nullptr;
};

}  // namespace tessary
