/*
 * Finds the HTML Help file, reads its entries through chmlib and shows them in a Qt text browser.
 * fnShowHelp locates the file, opens it and settles on a page before it touches the window that is
 * already open, so a failure leaves that window standing. The open ChmFile is shared: it passes
 * from fnShowHelp to the window and on to the browser, which pulls pages, style sheets and
 * pictures from it in loadResource when Qt asks for them. g_help_window is the state kept between
 * calls.
 */
#include "console/qt/help_viewer.h"

#include <chm_lib.h>

#include <memory>
#include <string>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "console/core/help_topics.h"
#include "console/core/window_rules.h"
#include "console/qt/shell_open.h"

namespace tessary {
namespace {

QString fnText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// One HTML Help file, open for reading.
class ChmFile {
 public:
  // chm_open gives null on failure and nothing is thrown, so a caller must ask IsOpen before Read,
  // which hands the handle to chmlib unchecked.
  explicit ChmFile(const QString& path) : file_(chm_open(QFile::encodeName(path).constData())) {}
  ChmFile(const ChmFile&) = delete;
  ChmFile& operator=(const ChmFile&) = delete;

  bool IsOpen() const { return file_ != nullptr; }

  // The bytes of the file inside named `name` ("index.html" or "/index.html"); nullopt when there
  // is none.
  std::optional<std::string> Read(std::string name) const {
    // Entry paths in the archive start with a slash: "#IVB" is looked up as "/#IVB".
    if (!name.starts_with('/')) name = "/" + name;
    chmUnitInfo unit{};
    if (chm_resolve_object(file_.get(), name.c_str(), &unit) != CHM_RESOLVE_SUCCESS) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(unit.length), '\0');
    const LONGINT64 read = chm_retrieve_object(file_.get(), &unit, reinterpret_cast<unsigned char*>(bytes.data()), 0,
                                               static_cast<LONGINT64>(unit.length));
    // A short read counts as no entry, so a caller does not get half a page.
    if (read != static_cast<LONGINT64>(unit.length)) return std::nullopt;
    return bytes;
  }

 private:
  struct Closer {
    // unique_ptr skips its deleter for a null pointer, so a failed open does not reach chm_close.
    void operator()(chmFile* file) const { chm_close(file); }
  };
  std::unique_ptr<chmFile, Closer> file_;
};

// The topics, their style sheet and pictures come out of the help file; links that leave it (web,
// e-mail) go to the desktop's programs.
class HelpBrowser final : public QTextBrowser {
 public:
  HelpBrowser(std::shared_ptr<const ChmFile> help, QWidget* parent) : QTextBrowser(parent), help_(std::move(help)) {
    setObjectName("txtHelpTopic");
    // With this off the browser just reports a click, and the handler below decides where the link
    // goes.
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
      if (url.scheme() == kScheme || url.isRelative()) {
        setSource(url);
      } else {
        fnOpenUrl(url);
      }
    });
  }

  static constexpr const char* kScheme = "chm";
  static QUrl TopicUrl(const QString& topic) { return QUrl(QString(kScheme) + ":///" + topic); }

  QVariant loadResource(int type, const QUrl& name) override {
    if (name.scheme() != kScheme) return QTextBrowser::loadResource(type, name);
    const std::optional<std::string> bytes = help_->Read(name.path().toStdString());
    if (!bytes) return {};
    return QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()));
  }

 private:
  // Keeps the archive open as long as the browser lives, since pages are still read from it after
  // fnShowHelp has returned.
  std::shared_ptr<const ChmFile> help_;
};

// The help window: one at a time, a new command's window takes the place of the open one.
class HelpWindow final : public QWidget {
 public:
  HelpWindow(std::shared_ptr<const ChmFile> help, QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName("frmHelp");
    setAttribute(Qt::WA_DeleteOnClose);
    resize(760, 560);
    browser_ = new HelpBrowser(std::move(help), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    // A page's title is known once it has loaded, so the caption follows sourceChanged: a page
    // titled "Drives" gives "Tessary Help - Drives".
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
      const QString title = browser_->documentTitle();
      setWindowTitle(title.isEmpty() ? QString("Tessary Help") : "Tessary Help - " + title);
    });
  }

  void Show(const QString& topic) {
    browser_->setSource(HelpBrowser::TopicUrl(topic));
    show();
    raise();
    activateWindow();
  }

 private:
  HelpBrowser* browser_ = nullptr;
};

// Turns null by itself when the window is destroyed, whether the user closed it or its owner went.
QPointer<HelpWindow> g_help_window;

void fnSayHelpUnavailable(QWidget* owner, const QString& text) { QMessageBox::warning(owner, kHelpCaption, text); }

}  // namespace

QString fnHelpFile(const QString& program_dir) {
  // The empty entry stands for the program's own folder. With "/usr/bin" the second try is
  // "/usr/bin/../share/tessary/help/" plus the file name.
  for (const QString& relative : {QString(), QStringLiteral("../share/tessary/help/")}) {
    const QFileInfo file(program_dir + "/" + relative + fnText(kHelpFileName));
    if (file.isFile()) return file.absoluteFilePath();
  }
  return {};
}

void fnShowHelp(QWidget* owner, std::optional<int> context, const QString& program_dir) {
  const QString path = fnHelpFile(program_dir);
  if (path.isEmpty()) {
    fnSayHelpUnavailable(owner, QString::fromStdString(fnHelpMissingText(std::nullopt)));
    return;
  }
  auto help = std::make_shared<const ChmFile>(path);
  if (!help->IsOpen()) {
    fnSayHelpUnavailable(owner, "The help file " + path + " cannot be read.");
    return;
  }
  QString topic = fnText(kHelpContentsFile);
  if (context) {
    const std::optional<std::string> ivb = help->Read("#IVB");
    const std::optional<std::string> strings = help->Read("#STRINGS");
    const std::optional<std::string> found =
        ivb && strings ? fnHelpContextTopic(*ivb, *strings, *context) : std::nullopt;
    // The page is read once as a trial, so a context whose page is absent ends in the warning and
    // not in an empty window.
    if (!found || !help->Read(*found)) {
      fnSayHelpUnavailable(owner, QString::fromStdString(fnHelpMissingText(context)));
      return;
    }
    topic = QString::fromStdString(*found);
  }
  if (g_help_window) g_help_window->close();
  g_help_window = new HelpWindow(std::move(help), owner);
  g_help_window->Show(topic);
}

void fnShowHelp(QWidget* owner, std::optional<int> context) {
  fnShowHelp(owner, context, QApplication::applicationDirPath());
}

}  // namespace tessary
