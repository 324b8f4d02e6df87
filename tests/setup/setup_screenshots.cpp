// Renders the setup's pages to PNG files for the README, installing into a scratch machine:
// tessary_setup_screenshots <output folder>
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>
#include <memory>

#include "setup/qt/metro_blue.h"
#include "setup/qt/setup_window.h"
#include "tests/setup/setup_scratch.h"
#include "tests/widget_screenshot.h"

using namespace tessary;
using setup_testing::SetupScratch;

namespace {

bool Save(QWidget* widget, const QString& folder, const char* name) {
  QTest::qWait(50);  // let the last repaint through
  return fnSaveScreenshot(widget, folder, name);
}

void Click(QWidget* window, const char* name) {
  QAbstractButton* button = window->findChild<QAbstractButton*>(name);
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(7, button->height() / 2));
}

// The choices page with both parts chosen and a server name typed.
std::unique_ptr<TfrmMainSetup> Chosen(const SetupPlaces& places) {
  auto window = std::make_unique<TfrmMainSetup>(places);
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) std::fprintf(stderr, "the window was not shown\n");
  Click(window.get(), "btnSiguiente01");
  Click(window.get(), "chkInstallManager");
  Click(window.get(), "chkInstallServerAgent");
  window->findChild<QLineEdit*>("txtServer")->setText("srv01.example.org");
  return window;
}

bool Finished(QSignalSpy& finished) { return finished.count() > 0 || finished.wait(30000); }

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  fnApplyStyle(application, kMetroBlueStyle);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  bool saved = true;
  {
    // The machine's own places, as a user sees them; nothing is installed here.
    auto window = Chosen(fnSetupPlaces());
    Click(window.get(), "BitBtn1");
    saved = saved && Save(window.get(), folder, "setup-welcome.png");
    Click(window.get(), "btnSiguiente01");
    saved = saved && Save(window.get(), folder, "setup-choices.png");
  }
  {
    SetupScratch scratch;
    scratch.UseSystemctl(0, "2");  // a registration slow enough to show the progress page
    auto window = Chosen(scratch.Places());
    QSignalSpy finished(window.get(), &TfrmMainSetup::installationFinished);
    Click(window.get(), "BitBtn2");
    QTest::qWait(300);
    saved = saved && window->CurrentPage() == TfrmMainSetup::kInstalar && Save(window.get(), folder, "setup-progress.png");
    saved = saved && Finished(finished) && Save(window.get(), folder, "setup-finish.png");
  }
  {
    SetupScratch scratch;
    scratch.UseSystemctl(1);
    auto window = Chosen(scratch.Places());
    QSignalSpy finished(window.get(), &TfrmMainSetup::installationFinished);
    Click(window.get(), "BitBtn2");
    saved = saved && Finished(finished) && Save(window.get(), folder, "setup-error.png");
  }
  return saved ? 0 : 1;
}
