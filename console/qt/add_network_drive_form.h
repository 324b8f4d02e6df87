#pragma once
// "Network drive properties": the dialog that collects one assignment's letter, path and optional
// account, for adding a new assignment or changing an existing one. Its checks and texts are the
// core's (assignment_form.h); it shows the core's refusals in message boxes and stays open.

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

#include "console/core/assignment_form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tessary {

class TAddNetworkDriveForm : public QDialog {
  Q_OBJECT

 public:
  // Why a letter ("K") is already given, or nullopt; asked whenever the chosen letter changes.
  using ConflictCheck = std::function<std::optional<std::string>(const std::string& letter)>;

  // `prefill`: an existing assignment's values, to change it; none for a new one ("J:" chosen).
  TAddNetworkDriveForm(QWidget* owner, ConflictCheck conflict, const std::optional<AssignmentFormInput>& prefill = {});

  // The checked values, once the dialog closed with OK.
  const NewAssignment& Result() const { return result_; }

 private:
  void ButtonOKClick();
  void ShowConflict();

  ConflictCheck conflict_;
  NewAssignment result_;
  QComboBox* cbDrive_ = nullptr;
  QComboBox* ComboBoxNetworkLocationHistoryList_ = nullptr;
  QLineEdit* EditUserName_ = nullptr;
  QLineEdit* EditPassword_ = nullptr;
  QLabel* lblConflict_ = nullptr;
};

}  // namespace tessary
