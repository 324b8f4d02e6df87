#pragma once
// The file operations the programs need, on UTF-8 paths (on Windows through the wide API, so any
// name works). Windows does them without std::filesystem, whose library code (file streams and
// every locale facet) would add most of a megabyte to a statically linked program.

#include <cstdio>
#include <string>
#include <system_error>

namespace tessary {

enum class PathKind {
  kNone,     // nothing there
  kFile,     // something that is no folder
  kFolder,
  kUnknown,  // the system cannot tell (no access to the folder above, ...)
};

PathKind fnPathKind(const std::string& path);

// fopen of `path` with `mode` ("rb", "wb"). Null with errno set on failure; the caller closes it.
std::FILE* fnOpenFile(const std::string& path, const char* mode);

// Each returns the system's reason on failure, an empty code on success.
std::error_code fnRemoveFile(const std::string& path);  // nothing there is no failure
std::error_code fnRenameOver(const std::string& from, const std::string& to);  // replaces `to`
std::error_code fnCopyPermissions(const std::string& from, const std::string& to);

// Makes the folders above the file `path` names that are missing; what cannot be made is left out.
void fnCreateParentFolders(const std::string& path);

}  // namespace tessary
