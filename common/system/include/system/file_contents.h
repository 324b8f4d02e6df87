#pragma once
// Whole-file reads and writes shared by the settings file and the embedded-resource writer.
// Paths are UTF-8 text on every platform.

#include <optional>
#include <string>
#include <string_view>

namespace tessary {

// The file's bytes, or nullopt when no file is there. Throws EInOutError when something is there
// but cannot be read (a folder, no access).
std::optional<std::string> fnReadFileIfExists(const std::string& path);

// Replaces the file's content by `bytes` through a neighbouring temporary file renamed over it, so
// a failed write leaves the old content whole; an existing file keeps its permissions. Throws
// EInOutError "Unable to write to <path>: <the system's reason>" on any failure.
void fnReplaceFile(const std::string& path, std::string_view bytes);

}  // namespace tessary
