#pragma once
// "Add user" / "Add group": picks an account of the machine's domain, or takes a typed name. The
// directory is read off the window thread while the hint line says so; typing filters the listing
// at once (the core's TNameFilter), without asking the directory again.

#include <QDialog>
#include <QFutureWatcher>

#include <functional>
#include <memory>
#include <string>

#include "console/core/directory_picker.h"

class QLabel;
class QLineEdit;
class QTreeView;

namespace tessary {

class TNameListModel;

class TfrmAddUser : public QDialog {
  Q_OBJECT

 public:
  using Lister = std::function<DirectoryListing(DirectoryClass)>;

  // `lister` reads the directory on another thread; by default the machine's own directory.
  TfrmAddUser(QWidget* owner, DirectoryClass sType, Lister lister = fnListMachineDirectory);
  ~TfrmAddUser() override;

  // The chosen name, trimmed and lower-cased, once the dialog closed with OK.
  const std::string& sUserGroupName() const { return name_; }
  // Whether the directory is still being read.
  bool Loading() const { return loading_; }

 signals:
  // The listing has arrived and is shown.
  void listed();

 private:
  void ShowListing(DirectoryListing listing);
  void SetHint(bool warning, const QString& text);
  void Filter(const QString& text);
  void btnOkClick();

  DirectoryClass kind_;
  std::string name_;
  bool loading_ = true;
  QFutureWatcher<DirectoryListing> reading_;
  std::unique_ptr<TNameFilter> filter_;
  TNameListModel* model_ = nullptr;
  QLineEdit* txtUserGroupName_ = nullptr;
  QTreeView* lvUsuarios_ = nullptr;
  QLabel* lblHintIcon_ = nullptr;
  QLabel* lblHint_ = nullptr;
};

}  // namespace tessary
