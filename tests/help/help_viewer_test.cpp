// The console's help window on Linux, reading the help.chm this build compiled, offscreen; and the
// boxes that say why a help topic or a web page cannot be shown.
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "console/core/help_topics.h"
#include "console/core/window_rules.h"
#include "console/qt/help_viewer.h"
#include "console/qt/shell_open.h"
#include "tests/temp_dir.h"

namespace tessary {

namespace fs = std::filesystem;

class HelpViewerTest : public QObject {
  Q_OBJECT

 private:
  // The text of the box that `show` brings up, which is then closed; empty when none came.
  static QString BoxText(const std::function<void()>& show) {
    QString text;
    QTimer poll;  // met from inside the box's own event loop
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      poll.stop();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) text = box->text();
      modal->close();
    });
    poll.start();
    show();
    return text;
  }

  static QWidget* HelpWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->objectName() == "frmHelp" && window->isVisible()) return window;
    }
    return nullptr;
  }

  static QTextBrowser* Topic() {
    QWidget* window = HelpWindow();
    return window ? window->findChild<QTextBrowser*>("txtHelpTopic") : nullptr;
  }

  // A program folder with the help where `relative` says.
  static QString ProgramFolder(const TempDir& dir, const std::string& relative) {
    const fs::path program = dir.path() / "bin";
    fs::create_directories((program / relative).parent_path());
    fs::copy_file(TESSARY_HELP_FILE, program / relative);
    return QString::fromStdString(program.string());
  }

 private slots:
  void cleanup() {
    if (QWidget* window = HelpWindow()) window->close();
    QApplication::processEvents();
  }

  void opensTheContentsAndTheDeployTopic_data() {
    QTest::addColumn<QString>("relative");
    QTest::newRow("beside the program") << "help.chm";
    QTest::newRow("installed layout") << "../share/tessary/help/help.chm";
  }
  void opensTheContentsAndTheDeployTopic() {
    QFETCH(QString, relative);
    const TempDir dir;
    const QString program = ProgramFolder(dir, relative.toStdString());

    QCOMPARE(BoxText([&] { fnShowHelp(nullptr, std::nullopt, program); }), QString());
    QVERIFY(Topic());
    QCOMPARE(Topic()->documentTitle(), QString("Tessary Help"));
    QCOMPARE(HelpWindow()->windowTitle(), QString("Tessary Help - Tessary Help"));

    QCOMPARE(BoxText([&] { fnShowHelp(nullptr, kDeployGpoHelpContext, program); }), QString());
    QVERIFY(Topic());
    QCOMPARE(Topic()->documentTitle(), QString("Deploy GPO"));
    QVERIFY(Topic()->toPlainText().contains("Group Policy"));
    int windows = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      windows += window->objectName() == "frmHelp" && window->isVisible();
    }
    QCOMPARE(windows, 1);
  }

  // A link of a topic leads to another topic inside the same file.
  void linksLeadToTopicsInsideTheFile() {
    const TempDir dir;
    fnShowHelp(nullptr, std::nullopt, ProgramFolder(dir, "help.chm"));
    QVERIFY(Topic());
    emit Topic()->anchorClicked(QUrl("console_database.html"));
    QCOMPARE(Topic()->documentTitle(), QString("Exporting, importing and clearing the database"));
    QVERIFY(!Topic()->toPlainText().isEmpty());
  }

  // Contents and the deploy button say the same when the help is not there.
  void aMissingHelpFileGivesOneMessage() {
    const TempDir dir;
    const QString program = QString::fromStdString(dir.dir());
    const QString expected("The help file help.chm is not installed beside the console.");
    QCOMPARE(BoxText([&] { fnShowHelp(nullptr, std::nullopt, program); }), expected);
    QCOMPARE(BoxText([&] { fnShowHelp(nullptr, kDeployGpoHelpContext, program); }), expected);
    QVERIFY(!HelpWindow());
  }

  void anUnknownTopicOrAnUnreadableFileIsSaid() {
    const TempDir dir;
    const QString program = ProgramFolder(dir, "help.chm");
    QCOMPARE(BoxText([&] { fnShowHelp(nullptr, 99, program); }), QString("The help holds no topic 99."));
    QVERIFY(!HelpWindow());

    const TempDir broken;
    fs::create_directories(broken.path() / "bin");
    std::ofstream(broken.path() / "bin" / "help.chm") << "not an HTML Help file";
    const QString bin = QString::fromStdString((broken.path() / "bin").string());
    QCOMPARE(BoxText([&] { fnShowHelp(nullptr, std::nullopt, bin); }),
             "The help file " + bin + "/help.chm cannot be read.");
  }

  // The offscreen platform has no browser: the web site, like the help, gets a box saying so.
  void aPageNothingCanOpenIsSaid() {
    bool opened = true;
    QCOMPARE(BoxText([&] { opened = fnOpenUrl(QUrl(kWebSite)); }),
             QString("No program on this machine could open https://velmora.example/."));
    QVERIFY(!opened);
  }
};

}  // namespace tessary

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  tessary::HelpViewerTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "help_viewer_test.moc"
