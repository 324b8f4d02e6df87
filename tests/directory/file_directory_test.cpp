// The directory file: the same accounts as the LDAP tests, and the file's own rules.

#include "directory/file_directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/directory/recording_health.h"
#include "tests/directory/test_directories.h"
#include "tests/temp_dir.h"

namespace tessary::test {
namespace {

using Names = std::vector<std::string>;

// Each test starts with directory.txt holding the shared corp accounts; a test that needs other
// content overwrites it.
class FileDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override { Write(CorpDirectoryFile()); }


  // The temporary stream is closed at the end of the statement, so the text is in the file before
  // the next lookup reads it.
  void Write(const std::string& text) { std::ofstream(path_, std::ios::trunc) << text; }

  TempDir dir_;
  // Must stay between dir_ and path_, since each is initialised from the one before.
  const std::filesystem::path folder_ = dir_.path();
  const std::string path_ = (folder_ / "directory.txt").string();
};

TEST_F(FileDirectoryTest, ListsEachUsersGroupsInFileOrderAsTheFileSpellsThem) {
  FileDirectory directory(path_, kTestDomain);
  for (const auto& [user, groups] : CorpMemberships()) {
    EXPECT_EQ(directory.ListUserGroups(kTestDomain, user), groups) << user;
  }
  // Both the domain and the user name are matched without regard to case.
  EXPECT_EQ(directory.ListUserGroups("corp", "ALICE"), CorpMemberships().front().groups);
}

TEST_F(FileDirectoryTest, UnknownUserForeignDomainAndWildcardsGiveNoGroups) {
  FileDirectory directory(path_, kTestDomain);
  // Wildcards are taken as plain characters: "al*" must not find alice.
  for (const std::string user : {"nosuchuser", "", "*", "al*", "we*"}) {
    EXPECT_EQ(directory.ListUserGroups(kTestDomain, user), Names{}) << user;
  }
  // The explicit length 6 keeps the zero byte in the name. A comparison that stopped at that byte
  // would take it for alice.
  EXPECT_EQ(directory.ListUserGroups(kTestDomain, std::string("alice\0", 6)), Names{});
  EXPECT_EQ(directory.ListUserGroups("", "alice"), Names{});
  EXPECT_EQ(directory.ListUserGroups("OTHER", "alice"), Names{});
  // Two empty domain names do not count as a match: a directory set up without a domain gives no
  // groups.
  EXPECT_EQ(FileDirectory(path_, "").ListUserGroups("", "alice"), Names{});
}

TEST_F(FileDirectoryTest, ListsAccountsOfOneClassInFileOrder) {
  FileDirectory directory(path_, kTestDomain);
  EXPECT_EQ(directory.ListDomainObjects(kTestDomain, DirectoryClass::Group), CorpGroups());
  EXPECT_EQ(directory.ListDomainObjects(kTestDomain, DirectoryClass::User), CorpUsers());
  // A foreign domain gives an empty list of groups for a user, but listing its accounts throws.
  EXPECT_THROW(directory.ListDomainObjects("OTHER", DirectoryClass::User), EDirectoryError);
  // A file that can be read but declares no account is a valid, empty directory.
  Write("# no accounts\n");
  EXPECT_EQ(directory.ListDomainObjects(kTestDomain, DirectoryClass::User), Names{});
}

TEST_F(FileDirectoryTest, AMissingFileIsAnUnreachableDirectory) {
  FileDirectory directory((folder_ / "missing.txt").string(), kTestDomain);
  // The missing file only costs the user its groups, while the listing below throws, so that it
  // cannot be mistaken for a domain without groups.
  EXPECT_EQ(directory.ListUserGroups(kTestDomain, "alice"), Names{});
  EXPECT_THROW(directory.ListDomainObjects(kTestDomain, DirectoryClass::Group), EDirectoryError);
}

TEST_F(FileDirectoryTest, EditsAreSeenByTheNextCall) {
  FileDirectory directory(path_, kTestDomain);
  EXPECT_EQ(directory.ListUserGroups(kTestDomain, "zoe"), Names{});
  Write("group Zeta\ngroup Alpha\nuser zoe: zeta,alpha\n");
  // The user line says "zeta,alpha", but the answer takes the spelling of the group lines, and the
  // names are not sorted.
  EXPECT_EQ(directory.ListUserGroups(kTestDomain, "zoe"), (Names{"Zeta", "Alpha"}));
  std::filesystem::remove(path_);
  // Groups read earlier are not served again once the file is gone.
  EXPECT_EQ(directory.ListUserGroups(kTestDomain, "zoe"), Names{});
}

TEST_F(FileDirectoryTest, AnEditOfTheSameSizeAndModificationTimeIsSeen) {
  FileDirectory directory(path_, kTestDomain);
  Write("group Aa\ngroup Bb\nuser zoe: Aa\n");
  EXPECT_EQ(directory.ListUserGroups(kTestDomain, "zoe"), Names{"Aa"});
  struct stat before {};
  ASSERT_EQ(::stat(path_.c_str(), &before), 0);
  Write("group Aa\ngroup Bb\nuser zoe: Bb\n");
  // Both texts are equally long and the old times are put back, so size and modification time
  // cannot reveal the edit. The content differs, and so does the inode change time, which
  // utimensat cannot set back.
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path_.c_str(), times, 0), 0);  // as a copy that keeps the time would
  EXPECT_EQ(directory.ListUserGroups(kTestDomain, "zoe"), Names{"Bb"});
}

TEST_F(FileDirectoryTest, AMalformedFileFailsEveryCallUntilItIsMended) {
  FileDirectory directory(path_, kTestDomain);
  Write("group Sales\nuser alice: Ghosts\n");
  std::string first;
  try {
    directory.ListUserGroups(kTestDomain, "alice");
  } catch (const EDirectoryError& error) {
    first = error.what();
  }
  EXPECT_NE(first.find("line 2:"), std::string::npos) << first;
  try {
    directory.ListDomainObjects(kTestDomain, DirectoryClass::Group);
    ADD_FAILURE() << "a malformed file was accepted the second time";
  } catch (const EDirectoryError& error) {
    // The other kind of lookup reports the same error: a failed parse must not leave the file
    // counted as read.
    EXPECT_EQ(error.what(), first);
  }
  // The same directory object recovers once the file is mended; it need not be opened again.
  Write("group Sales\nuser alice: Sales\n");
  EXPECT_EQ(directory.ListUserGroups(kTestDomain, "alice"), Names{"Sales"});
}

TEST_F(FileDirectoryTest, AFileThatCannotBeReadOrParsedIsToldOncePerChange) {
  RecordingHealth health;
  FileDirectory directory(path_, kTestDomain, &health);
  EXPECT_EQ(directory.ListUserGroups(kTestDomain, "alice"), CorpMemberships().front().groups);
  std::filesystem::remove(path_);
  EXPECT_EQ(directory.ListUserGroups(kTestDomain, "alice"), Names{});
  EXPECT_EQ(directory.ListUserGroups(kTestDomain, "alice"), Names{});
  SetUp();
  EXPECT_EQ(directory.ListUserGroups(kTestDomain, "alice"), CorpMemberships().front().groups);
  Write("user alice: Ghosts\n");
  EXPECT_THROW(directory.ListUserGroups(kTestDomain, "alice"), EDirectoryError);
  EXPECT_THROW(directory.ListUserGroups(kTestDomain, "alice"), EDirectoryError);
  // Six lookups give three events. The first success reports nothing, the two lookups without a
  // file report one failure, the restored file one recovery, and the two lookups on the malformed
  // file one more failure.
  const std::vector<std::string> events = health.Events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], "failing: Directory file " + path_ + " could not be read");
  EXPECT_EQ(events[1], "recovered");
  // With position 0, rfind tests only the start of the message, so the wording after the line
  // number is left open.
  EXPECT_EQ(events[2].rfind("failing: Directory file " + path_ + " line 1:", 0), 0u) << events[2];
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
      // Some of these files do not mention alice at all; the error must still come, so the whole
      // file is checked and not just the user's own line.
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
  // The two orders differ here: a user's groups follow the user's line (Sales, IT), while the
  // listing below follows the group lines (IT, Sales). Sales and IT are used before they are
  // declared, so names can be resolved only after the whole file is read.
  EXPECT_EQ(directory.ListUserGroups(kTestDomain, "alice"), (Names{"Sales", "IT"}));
  EXPECT_EQ(directory.ListDomainObjects(kTestDomain, DirectoryClass::Group), (Names{"IT", "Sales"}));
}

}  // namespace
}  // namespace tessary::test
