/*
 * Turns drive paths into URLs and passes URLs to the desktop; since an empty URL is refused with a
 * message box, the result of the first function can go straight into the second.
 */
#include "console/qt/shell_open.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>

namespace tessary {

QUrl fnDrivePathUrl(const QString& path) {
  if (path.startsWith(QLatin1String("\\\\"))) {
    QString rest = path.mid(2);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    QUrl url;
    url.setScheme("smb");
    // For "\\srv\share\dir", rest is "srv/share/dir" and slash is 3, so the host is "srv" and the
    // path "/share/dir"; a bare "\\srv" has no slash and gives the host alone.
    url.setHost(slash < 0 ? rest : rest.left(slash));
    if (slash >= 0) url.setPath(rest.mid(slash));
    return url.isValid() && !url.host().isEmpty() ? url : QUrl();
  }
  if (QDir::isAbsolutePath(path)) return QUrl::fromLocalFile(path);
  return {};
}

bool fnOpenUrl(const QUrl& url) {
  if (url.isValid() && !url.isEmpty() && QDesktopServices::openUrl(url)) return true;
  const QString what = url.isLocalFile() ? url.toLocalFile() : url.toDisplayString();
  QMessageBox::warning(QApplication::activeWindow(), QString(),
                       what.isEmpty() ? QString("There is nothing to open.")
                                      : "No program on this machine could open " + what + ".");
  return false;
}

}  // namespace tessary
