// The file operations and whole-file helpers on both systems: built into the Linux tests and into
// the Windows platform test program run under Wine.
#include "system/file_system.h"

#include <gtest/gtest.h>

#include <string>

#include "system/errors.h"
#include "system/file_contents.h"
#include "tests/temp_dir.h"

namespace tessary {
namespace {

// A name no single-byte code page holds: the wide API must be used on Windows.
const std::string kWideName = "\xc3\xa1rbol-\xe2\x82\xac-\xce\xbb.ini";

TEST(FileSystem, PathKindTellsNothingFileAndFolder) {
  const TempDir dir;
  const std::string file = dir.dir() + kWideName;
  EXPECT_EQ(fnPathKind(file), PathKind::kNone);
  // A missing parent counts as nothing there, not as an error.
  EXPECT_EQ(fnPathKind(dir.dir() + "missing/below"), PathKind::kNone);
  fnReplaceFile(file, "x");
  EXPECT_EQ(fnPathKind(file), PathKind::kFile);
  EXPECT_EQ(fnPathKind(dir.dir()), PathKind::kFolder);
  // dir() ends in a separator; cutting it off checks that a folder is recognised with or without
  // one.
  EXPECT_EQ(fnPathKind(dir.dir().substr(0, dir.dir().size() - 1)), PathKind::kFolder);
}

TEST(FileSystem, ReplaceFileWritesEveryByteAndReadsThemBack) {
  const TempDir dir;
  const std::string file = dir.dir() + kWideName;
  EXPECT_EQ(fnReadFileIfExists(file), std::nullopt);
  // The explicit length of 8 keeps the bytes after the embedded NUL. CR LF and 0x1A are included
  // because Windows text mode would alter them or stop reading there.
  std::string bytes("a\r\nb\n\0c\x1a", 8);
  // With the 8 bytes above this makes 40008. The pattern repeats every 251 bytes, a prime, so a
  // lost or repeated power-of-two block would shift it and show up.
  for (int i = 0; i < 40000; ++i) bytes += static_cast<char>(i % 251);  // more than one read's buffer
  fnReplaceFile(file, bytes);
  EXPECT_EQ(fnReadFileIfExists(file), bytes);
  // An empty file must read back as an empty string, distinct from the nullopt of a missing file;
  // it also proves that the longer old content is cut off.
  fnReplaceFile(file, "");
  EXPECT_EQ(fnReadFileIfExists(file), "");
  fnReplaceFile(file, "second");
  EXPECT_EQ(fnReadFileIfExists(file), "second");
  EXPECT_EQ(fnPathKind(file + ".tmp"), PathKind::kNone);
}

TEST(FileSystem, FolderIsNeitherReadNorReplaced) {
  const TempDir dir;
  // Only the parents are made: "sub" becomes a folder and the last part, "x", is not created.
  fnCreateParentFolders(dir.dir() + "sub/x");
  const std::string folder = dir.dir() + "sub";
  ASSERT_EQ(fnPathKind(folder), PathKind::kFolder);
  EXPECT_THROW(fnReadFileIfExists(folder), EInOutError);
  try {
    fnReplaceFile(folder, "x");
    ADD_FAILURE() << "a folder was replaced";
  } catch (const EInOutError& error) {
    // rfind with position 0 matches only at the start, which leaves the system's own reason after
    // the colon free to differ between platforms.
    EXPECT_EQ(std::string(error.what()).rfind("Unable to write to " + folder + ": ", 0), 0u) << error.what();
  }
  EXPECT_EQ(fnPathKind(folder), PathKind::kFolder);
  EXPECT_EQ(fnPathKind(folder + ".tmp"), PathKind::kNone);
}

TEST(FileSystem, WriteIntoMissingFolderFailsAndLeavesNothing) {
  const TempDir dir;
  const std::string file = dir.dir() + "missing/settings.ini";
  EXPECT_THROW(fnReplaceFile(file, "x"), EInOutError);
  // Replacing a file never makes its folder, so callers need fnCreateParentFolders first.
  EXPECT_EQ(fnPathKind(dir.dir() + "missing"), PathKind::kNone);
}

TEST(FileSystem, CreateParentFoldersMakesEveryMissingLevel) {
  const TempDir dir;
  const std::string file = dir.dir() + "a/" + kWideName + "/c/settings.ini";
  fnCreateParentFolders(file);
  EXPECT_EQ(fnPathKind(dir.dir() + "a/" + kWideName + "/c"), PathKind::kFolder);
  EXPECT_EQ(fnPathKind(file), PathKind::kNone);
  fnCreateParentFolders(file);  // all there already
  fnReplaceFile(file, "x");
  EXPECT_EQ(fnReadFileIfExists(file), "x");
}

TEST(FileSystem, RenameOverReplacesAndRemoveFileRemoves) {
  const TempDir dir;
  const std::string from = dir.dir() + kWideName;
  const std::string to = dir.dir() + "target.ini";
  fnReplaceFile(from, "new");
  fnReplaceFile(to, "old");
  // The result is an error, so false means the rename succeeded.
  EXPECT_FALSE(fnRenameOver(from, to));
  EXPECT_EQ(fnPathKind(from), PathKind::kNone);
  EXPECT_EQ(fnReadFileIfExists(to), "new");
  EXPECT_TRUE(fnRenameOver(from, to));  // nothing to move: the system's reason
  // A failed rename must leave the existing target as it was.
  EXPECT_EQ(fnReadFileIfExists(to), "new");
  EXPECT_FALSE(fnRemoveFile(to));
  EXPECT_EQ(fnPathKind(to), PathKind::kNone);
  EXPECT_FALSE(fnRemoveFile(to));  // nothing there: nothing to do
}

}  // namespace
}  // namespace tessary
