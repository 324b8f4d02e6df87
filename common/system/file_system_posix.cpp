/*
 * Carries out the file operations with std::filesystem's error_code overloads, so a system failure
 * comes back as a value, not an exception. The functions share no state. The folder maker alone
 * drops its code.
 */
#include <filesystem>

#include "system/file_system.h"

namespace fs = std::filesystem;

namespace tessary {

PathKind fnPathKind(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  // Tested before `error`: for a missing path status() sets the code as well, and the other order
  // would give kUnknown.
  if (status.type() == fs::file_type::not_found) return PathKind::kNone;
  if (error) return PathKind::kUnknown;
  return status.type() == fs::file_type::directory ? PathKind::kFolder : PathKind::kFile;
}

std::FILE* fnOpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

std::error_code fnRemoveFile(const std::string& path) {
  std::error_code error;
  // A missing path leaves the code clear, so it counts as removed.
  fs::remove(path, error);
  return error;
}

std::error_code fnRenameOver(const std::string& from, const std::string& to) {
  std::error_code error;
  fs::rename(from, to, error);
  return error;
}

std::error_code fnCopyPermissions(const std::string& from, const std::string& to) {
  std::error_code error;
  const fs::file_status status = fs::status(from, error);
  if (!error) fs::permissions(to, status.permissions(), error);
  return error;
}

void fnCreateParentFolders(const std::string& path) {
  std::error_code ignored;
  fs::create_directories(fs::path(path).parent_path(), ignored);
}

}  // namespace tessary
