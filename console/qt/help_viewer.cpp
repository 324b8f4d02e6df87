#include "console/qt/help_viewer.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include "console/core/help_topics.h"
#include "console/qt/shell_open.h"

namespace tessary {

QString fnHelpFolder(const QString& program_dir) {
  for (const QString& relative : {QStringLiteral("help/"), QStringLiteral("../share/tessary/help/html/")}) {
    const QString folder = QFileInfo(program_dir + "/" + relative).absoluteFilePath();
    const QString with_slash = folder.endsWith('/') ? folder : folder + "/";
    if (QFileInfo(with_slash + QString::fromUtf8(kHelpContentsFile.data(), kHelpContentsFile.size())).isFile()) {
      return with_slash;
    }
  }
  return {};
}

QUrl fnHelpUrl(const QString& program_dir, std::optional<int> context) {
  const QString folder = fnHelpFolder(program_dir);
  if (folder.isEmpty()) return {};
  QString topic = QString::fromUtf8(kHelpContentsFile.data(), kHelpContentsFile.size());
  if (context) {
    QFile map(folder + QString::fromUtf8(kHelpContextMapFile.data(), kHelpContextMapFile.size()));
    if (!map.open(QIODevice::ReadOnly)) return {};
    const std::optional<std::string> file = fnHelpTopicFile(map.readAll().toStdString(), *context);
    if (!file) return {};
    topic = QString::fromStdString(*file);
  }
  if (!QFileInfo(folder + topic).isFile()) return {};
  return QUrl::fromLocalFile(folder + topic);
}

void fnShowHelp(QWidget* owner, std::optional<int> context) {
  const QUrl url = fnHelpUrl(QApplication::applicationDirPath(), context);
  if (url.isEmpty()) {
    QMessageBox::warning(owner, "Help",
                         context ? QString("The help holds no topic %1.").arg(*context)
                                 : QString("The help files are not installed beside the console."));
    return;
  }
  if (!fnOpenUrl(url)) QMessageBox::warning(owner, "Help", "No program could open " + url.toLocalFile() + ".");
}

}  // namespace tessary
