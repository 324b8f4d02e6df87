#include "console/qt/shell_open.h"

#include <QDesktopServices>
#include <QDir>

namespace tessary {

QUrl fnDrivePathUrl(const QString& path) {
  if (path.startsWith(QLatin1String("\\\\"))) {
    QString rest = path.mid(2);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    QUrl url;
    url.setScheme("smb");
    url.setHost(slash < 0 ? rest : rest.left(slash));
    if (slash >= 0) url.setPath(rest.mid(slash));
    return url.isValid() && !url.host().isEmpty() ? url : QUrl();
  }
  if (QDir::isAbsolutePath(path)) return QUrl::fromLocalFile(path);
  return {};
}

bool fnOpenUrl(const QUrl& url) { return url.isValid() && !url.isEmpty() && QDesktopServices::openUrl(url); }

}  // namespace tessary
