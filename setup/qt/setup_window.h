#pragma once
// The setup's one window: a notebook of pages (welcome, choices, progress, finish, and the error
// page of a failed installation), one page shown at a time, moved between by its buttons.
//
// "Install" checks the choices on the window thread (a refusal is a message box and leaves the
// choices page as it was), then runs the installation on a thread of its own while the progress
// page shows, and ends on the finish page, or on the error page when a step failed.
// Every control has the object name the tests use: "chkInstallManager", "txtRutaInstalacion", ...

#include <QFutureWatcher>
#include <QWidget>

#include "setup/core/installation.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace tessary {

class TfrmMainSetup : public QWidget {
  Q_OBJECT

 public:
  enum Page { kBienvenida, kRuta, kInstalar, kFinalizar, kError };

  explicit TfrmMainSetup(SetupPlaces places, QWidget* parent = nullptr);
  // Waits for an installation that is still running, so no step is cut off halfway.
  ~TfrmMainSetup() override;

  Page CurrentPage() const;
  // What the last installation did; empty before the first.
  const InstallationReport& LastReport() const { return report_; }

 signals:
  // The installation has ended and the finish or the error page shows.
  void installationFinished();

 private:
  QWidget* CreateWelcomePage();
  QWidget* CreateChoicesPage();
  QWidget* CreateProgressPage();
  QWidget* CreateFinishPage();
  QWidget* CreateErrorPage();

  void chkInstallManagerClick();
  void btnSelectPathInstallClick();
  void BitBtn2Click();
  void ShowOutcome();

  SetupPlaces places_;
  InstallationReport report_;
  QFutureWatcher<InstallationReport> installing_;

  QStackedWidget* nPaginas_ = nullptr;
  QCheckBox* chkInstallManager_ = nullptr;
  QCheckBox* chkInstallServerAgent_ = nullptr;
  QLineEdit* txtRutaInstalacion_ = nullptr;
  QPushButton* btnSelectPathInstall_ = nullptr;
  QLineEdit* txtServer_ = nullptr;
  QListWidget* lwResultado_ = nullptr;
};

}  // namespace tessary
