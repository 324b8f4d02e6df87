#pragma once
// The console's own data folder, where it keeps the automatic backups it writes before a clear or
// an import.

#include <string>

namespace tessary {

// Linux: $XDG_DATA_HOME/tessary/ ($HOME/.local/share when unset); Windows: %LOCALAPPDATA%\Tessary\.
// Made when missing, readable by the current user only. Ends with a path separator. Throws EInOutError when it cannot be made.
std::string fnConsoleDataFolder();

}  // namespace tessary
