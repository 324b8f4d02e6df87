#pragma once
// Opening web sites, e-mail addresses and drive paths with the desktop's own programs. Nothing is
// ever handed to a shell.

#include <QString>
#include <QUrl>

namespace tessary {

inline constexpr const char* kContactMail = "mailto:support@velmora.example";

// The URL that opens a drive path: a UNC path "\\srv\share\dir" as "smb://srv/share/dir", anything
// else as a local file. An empty URL when the path is neither.
QUrl fnDrivePathUrl(const QString& path);

// Opens `url` with the desktop's handler for it. When none takes it (no browser, no file manager), a
// warning box over the active window says so, and the result is false.
bool fnOpenUrl(const QUrl& url);

}  // namespace tessary
