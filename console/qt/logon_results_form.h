#pragma once
// "Logon results": the users whose last logon had a failed drive, one row per drive, newest first,
// from the core (logon_results.h). A double click (or Enter) on a row closes the view and names
// the row's user, which the main window then opens.

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "console/core/logon_results.h"

namespace tessary {

class TfrmLogonResults : public QDialog {
  Q_OBJECT

 public:
  TfrmLogonResults(QWidget* owner, const std::vector<LogonResultRow>& rows);

  // The user of the row that was opened; none when the view was only closed.
  const std::optional<std::string>& OpenedUser() const { return opened_user_; }

 private:
  std::optional<std::string> opened_user_;
};

}  // namespace tessary
