// The directory file: the same accounts as the LDAP tests, and the file's own rules.

#include "directory/file_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/directory/test_directories.h"
#include "tests/temp_dir.h"

namespace tessary::test {
namespace {

using Names = std::vector<std::string>;

class FileDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override { Write(CorpDirectoryFile()); }


  void Write(const std::string& text) { std::ofstream(path_, std::ios::trunc) << text; }

  TempDir dir_;
  const std::filesystem::path folder_ = dir_.path();
  const std::string path_ = (folder_ / "directory.txt").string();
};

TEST_F(FileDirectoryTest, ListsEachUsersGroupsInFileOrderAsTheFileSpellsThem) {
  FileDirectory directory(path_, kTestDomain);
  for (const auto& [user, groups] : CorpMemberships()) {
    EXPECT_EQ(directory.ListUserGroups(kTestDomain, user), groups) << user;
  }
  EXPECT_EQ(directory.ListUserGroups("corp", "ALICE"), CorpMemberships().front().groups);
}

TEST_F(FileDirectoryTest, UnknownUserForeignDomainAndWildcardsGiveNoGroups) {
  FileDirectory directory(path_, kTestDomain);
  for (const std::string user : {"nosuchuser", "", "*", "al*", "we*"}) {
    EXPECT_EQ(directory.ListUserGroups(kTestDomain, user), Names{}) << user;
  }
  EXPECT_EQ(directory.ListUserGroups(kTestDomain, std::string("alice\0", 6)), Names{});
  EXPECT_EQ(directory.ListUserGroups("", "alice"), Names{});
  EXPECT_EQ(directory.ListUserGroups("OTHER", "alice"), Names{});
  EXPECT_EQ(FileDirectory(path_, "").ListUserGroups("", "alice"), Names{});
}

TEST_F(FileDirectoryTest, ListsAccountsOfOneClassInFileOrder) {
  FileDirectory directory(path_, kTestDomain);
  EXPECT_EQ(directory.ListDomainObjects(kTestDomain, DirectoryClass::Group), CorpGroups());
  EXPECT_EQ(directory.ListDomainObjects(kTestDomain, DirectoryClass::User), CorpUsers());
  EXPECT_THROW(directory.ListDomainObjects("OTHER", DirectoryClass::User), EDirectoryError);
  Write("# no accounts\n");
  EXPECT_EQ(directory.ListDomainObjects(kTestDomain, DirectoryClass::User), Names{});
}

TEST_F(FileDirectoryTest, AMissingFileIsAnUnreachableDirectory) {
  FileDirectory directory((folder_ / "missing.txt").string(), kTestDomain);
  EXPECT_EQ(directory.ListUserGroups(kTestDomain, "alice"), Names{});
  EXPECT_THROW(directory.ListDomainObjects(kTestDomain, DirectoryClass::Group), EDirectoryError);
}

TEST_F(FileDirectoryTest, EditsAreSeenByTheNextCall) {
  FileDirectory directory(path_, kTestDomain);
  EXPECT_EQ(directory.ListUserGroups(kTestDomain, "zoe"), Names{});
  Write("group Zeta\ngroup Alpha\nuser zoe: zeta,alpha\n");
  EXPECT_EQ(directory.ListUserGroups(kTestDomain, "zoe"), (Names{"Zeta", "Alpha"}));
  std::filesystem::remove(path_);
  EXPECT_EQ(directory.ListUserGroups(kTestDomain, "zoe"), Names{});
}

TEST_F(FileDirectoryTest, MalformedFilesAreRefusedNamingTheLine) {
  struct Case {
    const char* text;
    const char* line;
  };
  const Case cases[] = {
      {"group Sales\nmember alice\n", "line 2:"},
      {"group Sales\nuser alice: Sales, Ghosts\n", "line 2:"},
      {"user bob\nuser alice: bob\n", "line 2:"},
      {"group Sales\n\n# comment\ngroup SALES\n", "line 4:"},
      {"user bob\nuser BOB\n", "line 2:"},
      {"group\n", "line 1:"},
      {"user : Sales\ngroup Sales\n", "line 1:"},
  };
  for (const auto& [text, line] : cases) {
    Write(text);
    FileDirectory directory(path_, kTestDomain);
    try {
      directory.ListUserGroups(kTestDomain, "alice");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const EDirectoryError& error) {
      EXPECT_NE(std::string(error.what()).find(line), std::string::npos) << error.what();
    }
  }
}

TEST_F(FileDirectoryTest, LaterDeclaredGroupsAndWindowsLineEndsAreAccepted) {
  Write("user alice: Sales , IT\r\n\r\n  group IT  \r\ngroup Sales\r\n");
  FileDirectory directory(path_, kTestDomain);
  EXPECT_EQ(directory.ListUserGroups(kTestDomain, "alice"), (Names{"Sales", "IT"}));
  EXPECT_EQ(directory.ListDomainObjects(kTestDomain, DirectoryClass::Group), (Names{"IT", "Sales"}));
}

}  // namespace
}  // namespace tessary::test
