/*
 * Reads whole files and replaces them whole. A replacement is written to a ".tmp" file beside the
 * target, given the permissions of an existing target and only then renamed over it, so a failure
 * before the rename leaves the target's bytes as they were.
 */
#include "system/file_contents.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "system/errors.h"
#include "system/file_system.h"

namespace tessary {

std::optional<std::string> fnReadFileIfExists(const std::string& path) {
  const PathKind kind = fnPathKind(path);
  // Only absence gives nullopt. Were a failed read reported the same way, TIniFile::WriteString
  // would take the file for empty and replace its contents with a single key.
  if (kind == PathKind::kNone) return std::nullopt;
  if (kind != PathKind::kFile) throw EInOutError("Unable to read " + path);
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(fnOpenFile(path, "rb"), &std::fclose);
  if (!in) throw EInOutError("Unable to read " + path);
  std::string bytes;
  char buffer[16384];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) bytes.append(buffer, count);
  // fread returns 0 at the end and on an error alike; without this check a partly read file would
  // pass as complete.
  if (std::ferror(in.get())) throw EInOutError("Unable to read " + path);
  return bytes;
}

void fnReplaceFile(const std::string& path, std::string_view bytes) {
  const std::string temporary = path + ".tmp";
  // Always throws, so no step after a call to it runs.
  const auto fail = [&](const std::error_code& reason) {
    fnRemoveFile(temporary);
    throw EInOutError("Unable to write to " + path + ": " + reason.message());
  };

  const PathKind existing = fnPathKind(path);
  if (existing == PathKind::kFolder) fail(std::make_error_code(std::errc::is_a_directory));
  {
    // The C library's errno holds the system's reason; EIO when a failure left none.
    const auto system_failure = [] { return std::error_code(errno != 0 ? errno : EIO, std::generic_category()); };
    errno = 0;
    std::FILE* out = fnOpenFile(temporary, "wb");
    if (!out) fail(system_failure());
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // Taken before fclose, which can change errno.
    const std::error_code write_failure = system_failure();
    // Closed before any clean-up, as Windows removes no open file. Closing writes what is buffered.
    errno = 0;
    const bool closed = std::fclose(out) == 0;
    if (!written) fail(write_failure);
    if (!closed) fail(system_failure());
  }
  if (existing == PathKind::kFile) {
    // Done before the rename, so the new file does not appear under its final name with other
    // permissions.
    if (const std::error_code error = fnCopyPermissions(path, temporary)) fail(error);
  }
  if (const std::error_code error = fnRenameOver(temporary, path)) fail(error);
}

}  // namespace tessary
