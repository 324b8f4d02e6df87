/*
 * Checks how resources are found by name and type and handed out as text, as bytes or as a saved
 * file. Each way signals a missing resource differently: the text is empty, the byte lookup has no
 * value, and saving throws.
 */
#include "settings/resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "system/errors.h"
#include "tests/file_bytes.h"
#include "tests/temp_dir.h"

namespace tessary {
namespace {

TEST(Resources, TextComesBackLineByLineEndedByCrLf) {
  EXPECT_EQ(fnLoadResourceText("TESTLINES"), "first line\r\nsecond line\r\nthird\r\n");
  // The name is matched regardless of case.
  EXPECT_EQ(fnLoadResourceText("testlines"), fnLoadResourceText("TESTLINES"));
}

TEST(Resources, MissingResourceGivesEmptyText) {
  EXPECT_EQ(fnLoadResourceText("NOSUCHRESOURCE"), "");
  // A resource of another type is not raw data.
  EXPECT_EQ(fnLoadResourceText("TESTBIN"), "");
}

TEST(Resources, BytesAreKeptExactly) {
  const auto bytes = fnFindResource("TESTBIN", "DATABIN");
  ASSERT_TRUE(bytes.has_value());
  const std::string text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  // The lone "\n" and the missing final line end show that bytes, unlike text, get no line-end
  // treatment.
  EXPECT_EQ(text, "first line\r\nsecond line\nthird");
  EXPECT_FALSE(fnFindResource("TESTBIN", "RCDATA").has_value());
}

TEST(Resources, SavedByteForByteOverAnExistingFile) {
  TempDir folder;
  const std::string path = (folder.path() / "out.bin").string();
  // The old content is longer than the resource, so a write that failed to truncate would leave a
  // visible tail.
  WriteFileBytes(path, "an older and much longer content that must be gone afterwards");
  fnSaveResourceToFile("TESTBIN", "DATABIN", path);
  EXPECT_EQ(ReadFileBytes(path), "first line\r\nsecond line\nthird");
}

TEST(Resources, SaveFailuresAreRaised) {
  TempDir folder;
  const std::string path = (folder.path() / "out.bin").string();
  EXPECT_THROW(fnSaveResourceToFile("NOSUCHRESOURCE", "DATABIN", path), EInOutError);
  EXPECT_THROW(fnSaveResourceToFile("TESTBIN", "RCDATA", path), EInOutError);
  // A resource that cannot be found must not leave an empty file behind.
  EXPECT_FALSE(std::filesystem::exists(path));

  // The parent folder does not exist, so the system's own reason ends the message.
  const std::string unwritable = (folder.path() / "missing/out.bin").string();
  try {
    fnSaveResourceToFile("TESTBIN", "DATABIN", unwritable);
    FAIL() << "the write should fail";
  } catch (const EInOutError& error) {
    EXPECT_EQ(std::string(error.what()), "Unable to write to " + unwritable + ": No such file or directory");
  }
}

}  // namespace
}  // namespace tessary
