#pragma once
// The console's help on Linux: the HTML topics, opened in the desktop's browser.
//
// Where the topics are looked for, first match wins, both relative to the program's own folder:
//   help/                        beside the program (the build tree copies them there)
//   ../share/tessary/help/html/  the installed layout (/usr/bin/TessaryManager and
//                                /usr/share/tessary/help/html/)
// A folder counts when it holds index.html.

#include <optional>

#include <QString>
#include <QUrl>

class QWidget;

namespace tessary {

// The help folder for a program in `program_dir`, with a trailing "/"; empty when there is none.
QString fnHelpFolder(const QString& program_dir);

// The file URL of the table of contents (no context) or of the topic of `context`; empty when the
// help or that topic is missing.
QUrl fnHelpUrl(const QString& program_dir, std::optional<int> context);

// Opens the contents or the topic of `context` for this program; a warning box when it is missing
// or nothing could show it. Adds nothing to the message list.
void fnShowHelp(QWidget* owner, std::optional<int> context);

}  // namespace tessary
