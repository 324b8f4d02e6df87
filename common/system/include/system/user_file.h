#pragma once
// Files that only the user who runs the program may read: the console's export files, which carry
// connection passwords in clear.

#include <string>
#include <string_view>

namespace tessary {

// Replaces the file at UTF-8 `path` by `bytes`, readable and writable by the current user only
// (POSIX mode 0600; on Windows a protected access list granting the owner alone). The bytes go to
// a neighbouring temporary file made with those rights, which is then renamed over the target, so
// a failed write leaves the old content whole and no moment exists at which others may read. An
// existing file's rights are not kept. Throws EInOutError "Unable to write to <path>: <reason>"
// with the system's text for the reason.
void fnWriteUserOnlyFile(const std::string& path, std::string_view bytes);

// The same for a new file only: fails, without touching it, when `path` exists already.
void fnCreateUserOnlyFile(const std::string& path, std::string_view bytes);

}  // namespace tessary
