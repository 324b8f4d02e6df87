#pragma once
// The console's settings file as the setup writes it: the wizard and the console's MSI package (its
// custom action) share this, so both leave the same file.

#include <string>

namespace tessary {

// The server the console is given when nobody names one: the wizard's start value.
inline constexpr const char* kDefaultServerText = "127.0.0.1";

// Sets "data01" of the settings file at `path` to `server_name` (trimmed); every other key and line
// stays. A blank name, as an MSI repair or upgrade that gives no SERVER, keeps the name the file
// holds, and writes kDefaultServerText where it holds none. Throws EInOutError "Unable to write to
// <path>: <reason>"; never shows a box of its own (it runs where nobody could answer one).
void fnWriteConsoleServer(const std::string& path, const std::string& server_name);

}  // namespace tessary
