// What the pickers list: the machine's directory named by its settings file, through the file
// backend and a real slapd (the directory tests' own fixture), and the hint line for each outcome.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/core/directory_picker.h"
#include "tests/directory/test_directories.h"
#include "tests/temp_dir.h"

namespace tessary {
namespace {

using test::CorpGroups;
using test::CorpUsers;

// Each test writes a settings file into its own temporary directory, points TESSARY_DIRECTORY_CONF
// at it, and asks fnListMachineDirectory for the users or the groups. The listing then goes to
// fnPickerHint, which turns it into the line of text and the warning flag. The variable belongs to
// the whole process, so TearDown unsets it and no test inherits the directory of the one before.
class DirectoryPickerTest : public ::testing::Test {
 protected:
  void TearDown() override { ::unsetenv("TESSARY_DIRECTORY_CONF"); }

  // Makes `text` the machine's directory settings.
  void Settings(const std::string& text) {
    Write("directory.conf", text);
    ::setenv("TESSARY_DIRECTORY_CONF", (dir_.dir() + "directory.conf").c_str(), 1);
  }
  void Write(const std::string& name, const std::string& text) {
    std::FILE* file = std::fopen((dir_.dir() + name).c_str(), "wb");
    // A failed ASSERT returns from this helper only: it keeps fputs away from a null stream, while
    // the calling test runs on and is reported as failed.
    ASSERT_NE(file, nullptr);
    std::fputs(text.c_str(), file);
    std::fclose(file);
  }

  TempDir dir_;
};

TEST_F(DirectoryPickerTest, ListsTheFileDirectory) {
  Write("corp.txt", test::CorpDirectoryFile());
  // The blanks around CORP must be gone from the listing and from the hint. The file is named
  // without a folder, yet is expected to be found beside the settings file.
  Settings("[directory]\nbackend=file\ndomain= CORP \nfile=corp.txt\n");
  const DirectoryListing users = fnListMachineDirectory(DirectoryClass::User);
  EXPECT_EQ(users.error, "");
  EXPECT_EQ(users.domain, "CORP");
  EXPECT_EQ(users.names, CorpUsers());
  EXPECT_EQ(fnListMachineDirectory(DirectoryClass::Group).names, CorpGroups());
  const PickerHint hint = fnPickerHint(users);
  EXPECT_FALSE(hint.warning);
  EXPECT_EQ(hint.text, "Windows domain CORP found...");
}

TEST_F(DirectoryPickerTest, ListsLdapPageByPage) {
  test::SlapdServer& slapd = test::SharedSlapd();
  // Pages stay two entries below the server's size limit, so no single page is refused.
  Settings("[directory]\nbackend=ldap\ndomain=CORP\nuri=" + slapd.Uri() + "\nbase_dn=" + test::kCorpBase +
           "\npage_size=" + std::to_string(test::SlapdServer::kSizeLimit - 2) + "\n");
  const DirectoryListing users = fnListMachineDirectory(DirectoryClass::User);
  EXPECT_EQ(users.error, "");
  EXPECT_EQ(users.names, CorpUsers()) << "more accounts than the server gives at once: paged";
  EXPECT_EQ(fnListMachineDirectory(DirectoryClass::Group).names, CorpGroups());
}

TEST_F(DirectoryPickerTest, NoDomainAndFailures) {
  Settings("[directory]\nbackend=file\nfile=corp.txt\n");  // no domain: a machine in no domain
  DirectoryListing listing = fnListMachineDirectory(DirectoryClass::User);
  EXPECT_EQ(listing.domain, "");
  EXPECT_TRUE(listing.names.empty());
  EXPECT_EQ(fnPickerHint(listing).text, "Dont found windows domain...");
  EXPECT_TRUE(fnPickerHint(listing).warning);

  // The short network_timeout keeps an unreachable server from holding up the test.
  Settings("[directory]\nbackend=ldap\ndomain=CORP\nuri=ldap://127.0.0.1:1\nbase_dn=dc=x\nnetwork_timeout=1\n");
  listing = fnListMachineDirectory(DirectoryClass::Group);
  EXPECT_NE(listing.error, "");
  EXPECT_TRUE(fnPickerHint(listing).warning);
  // The hint shows the listing's error word for word.
  EXPECT_EQ(fnPickerHint(listing).text, listing.error);

  Settings("[directory]\nbackend=nosuch\ndomain=CORP\n");
  EXPECT_NE(fnListMachineDirectory(DirectoryClass::User).error, "");
}

}  // namespace
}  // namespace tessary
