/*
 * Checks that the configured system directory comes back with exactly one trailing separator,
 * whether or not it was set with one, and that it exists as a directory after the call.
 */
#include "system/windows_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

namespace tessary {
namespace {

TEST(WindowsDir, EndsWithSeparatorAndIsCreated) {
  const auto base = std::filesystem::temp_directory_path() / "tessary-windir-test";
  // A directory left by an earlier run would satisfy the existence check without being created.
  std::filesystem::remove_all(base);
  for (const std::string& configured : {base.string(), base.string() + "/"}) {
    ::setenv("TESSARY_SYSTEM_DIR", configured.c_str(), 1);
    EXPECT_EQ(fnGetWindowsDir(), base.string() + "/");
    EXPECT_TRUE(std::filesystem::is_directory(base));
  }
  ::unsetenv("TESSARY_SYSTEM_DIR");
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace tessary
