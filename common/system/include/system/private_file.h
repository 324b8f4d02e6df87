#pragma once
// Files that hold what other accounts of the machine must not read: the server's database and log.

#include <string>

namespace tessary {

// Creates an empty file at `path` that only the program's own account can read and write (Linux:
// mode 0600, whatever the umask; Windows: access for SYSTEM and the Administrators only, nothing
// inherited from the folder). Returns false, touching nothing, when something is already there.
// Throws EInOutError "Unable to create <path>: <reason>" when the file cannot be made.
bool fnCreatePrivateFile(const std::string& path);

}  // namespace tessary
