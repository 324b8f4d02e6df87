// Resources made during the build: a file a custom command writes, and another target's output.
#include <gtest/gtest.h>

#include <string>

#include "settings/resources.h"
#include "tests/file_bytes.h"

namespace tessary {
namespace {

// A resource that is not found gives a visible text, so a failed comparison tells it from an empty
// one.
std::string ResourceBytes(const char* name) {
  const auto bytes = fnFindResource(name, "DATABIN");
  if (!bytes) return "<missing>";
  return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

TEST(EmbeddedFiles, CarryAFileMadeDuringTheBuild) {
  const std::string made = ReadFileBytes(TESSARY_MADE_FILE);
  // ReadFileBytes gives empty text for a file it cannot open, so this keeps a wrong path from
  // passing as a match.
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(ResourceBytes("TESTMADE"), made);
}

TEST(EmbeddedFiles, CarryAnotherTargetsOutputByteForByte) {
  const std::string program = ReadFileBytes(TESSARY_CLIENT_PROGRAM);
  ASSERT_GT(program.size(), 4096u);
  // Compared inside EXPECT_TRUE, so a mismatch does not print two whole programs.
  EXPECT_TRUE(ResourceBytes("TESTPROGRAM") == program) << "the embedded client differs from " TESSARY_CLIENT_PROGRAM;
}

TEST(EmbeddedFiles, EmptyFileGivesAnEmptyResource) {
  const auto bytes = fnFindResource("TESTEMPTY", "DATABIN");
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(bytes->size(), 0u);
}

}  // namespace
}  // namespace tessary
