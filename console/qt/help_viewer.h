#pragma once
// The console's help on Linux: the same help.chm as on Windows, read with chmlib and shown in a help
// window of the console's own (no browser needed).
//
// Where help.chm is looked for, first match wins, both relative to the program's own folder:
//   help.chm                        beside the program (the setup puts it there, the build tree too)
//   ../share/tessary/help/help.chm  the installed layout (/usr/bin/TessaryManager and
//                                   /usr/share/tessary/help/help.chm)

#include <optional>

#include <QString>

class QWidget;

namespace tessary {

// The help file for a program in `program_dir`; empty when there is none.
QString fnHelpFile(const QString& program_dir);

// Opens the help window (object name "frmHelp", one at a time) at the table of contents or at the
// topic of `context`. When the help file is missing, unreadable, or holds no such topic, a warning
// box says so instead: the same one, whichever command asked. Adds nothing to the message list.
void fnShowHelp(QWidget* owner, std::optional<int> context, const QString& program_dir);
// The same for this program.
void fnShowHelp(QWidget* owner, std::optional<int> context);

}  // namespace tessary
