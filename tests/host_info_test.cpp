/*
 * Checks that the machine's domain name is read from the settings file named by an environment
 * variable, and that it is empty text when the file or the key is not there. Each case writes its
 * own file in a temporary folder and points the variable at it while fnGetDomainName runs.
 */
#include "directory/host_info.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/file_bytes.h"
#include "tests/temp_dir.h"

namespace tessary {
namespace {

// Points the directory settings at `path` for one test.
class DirectorySettings {
 public:
  explicit DirectorySettings(const std::string& path) { ::setenv("TESSARY_DIRECTORY_CONF", path.c_str(), 1); }
  ~DirectorySettings() { ::unsetenv("TESSARY_DIRECTORY_CONF"); }
};

struct DomainCase {
  const char* what;
  std::optional<std::string> content;  // nullopt: no file
  const char* expected;
};
// GoogleTest finds this by the type's namespace and prints the case's name instead of its raw
// bytes.
void PrintTo(const DomainCase& c, std::ostream* out) { *out << c.what; }

class DomainName : public ::testing::TestWithParam<DomainCase> {};

TEST_P(DomainName, ComesFromTheDirectorySettings) {
  const DomainCase& c = GetParam();
  TempDir folder;
  const std::string path = (folder.path() / "directory.conf").string();
  if (c.content) WriteFileBytes(path, *c.content);
  DirectorySettings settings(path);
  EXPECT_EQ(fnGetDomainName(), c.expected) << c.what;
}

// Section and key match in any case, and blanks around the equals sign and the carriage return are
// dropped. The value keeps its spelling and its inner blank.
INSTANTIATE_TEST_SUITE_P(
    Cases, DomainName,
    ::testing::Values(DomainCase{"as spelled", "[directory]\nbackend=ldap\ndomain=CONTOSO\n", "CONTOSO"},
                      DomainCase{"Windows-written", "[Directory]\r\nDomain = Corp Net\r\n", "Corp Net"},
                      DomainCase{"no file", std::nullopt, ""},
                      DomainCase{"no key", "[directory]\nbackend=file\n", ""},
                      DomainCase{"key in another section", "[ldap]\ndomain=CONTOSO\n", ""}));

TEST(DomainName, UnreadableSettingsGiveEmptyText) {
  TempDir folder;
  DirectorySettings settings(folder.path().string());  // a folder, not a file
  EXPECT_EQ(fnGetDomainName(), "");
}

}  // namespace
}  // namespace tessary
