/*
 * Checks how a settings file turns into DirectorySettings and how those settings open a directory.
 * Unusable values are refused while the file is read; an unknown backend or a missing key is
 * refused when the directory is opened. The last two tests take the whole path, from the
 * environment variable through the settings file to a lookup, once over a directory file and once
 * over a running slapd.
 */
#include "directory/directory_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "tests/directory/test_directories.h"
#include "tests/temp_dir.h"

namespace tessary::test {
namespace {

class DirectorySettingsTest : public ::testing::Test {
 protected:
  // The variable belongs to the whole process, so a later test would still be sent to this test's
  // file if it stayed set.
  void TearDown() override { ::unsetenv("TESSARY_DIRECTORY_CONF"); }
  void Write(const std::string& text) { std::ofstream(path_, std::ios::trunc) << text; }

  // Members are initialised in the order they are declared: folder_ needs dir_, and path_ needs
  // folder_.
  TempDir dir_;
  const std::filesystem::path folder_ = dir_.path();
  const std::string path_ = (folder_ / "directory.conf").string();
};

TEST_F(DirectorySettingsTest, ReadsEveryLdapKeyAndKeepsActiveDirectoryDefaults) {
  // The spelling is varied on purpose of the checks below: the section and backend names are in
  // mixed case, blanks surround one equals sign, lines end in CRLF, and 0x14 must be read as
  // hexadecimal, giving 20.
  Write("[Directory]\r\nBackend = LDAP\r\ndomain=CORP\r\nuri=ldaps://dc1.corp.example\r\n"
        "base_dn=DC=corp,DC=example\r\nstarttls=yes\r\nca_file=corp.pem\r\nbind=gssapi\r\n"
        "keytab=/etc/krb5.keytab\r\nnetwork_timeout=3\r\ntimeout=0x14\r\npage_size=500\r\nconnections=4\r\n"
        "primary_group_attribute=\r\n");
  const DirectorySettings settings = fnReadDirectorySettings(path_);
  EXPECT_EQ(settings.backend, "ldap");
  EXPECT_EQ(settings.domain, "CORP");
  EXPECT_EQ(settings.ldap.uri, "ldaps://dc1.corp.example");
  EXPECT_EQ(settings.ldap.base_dn, "DC=corp,DC=example");
  EXPECT_TRUE(settings.ldap.start_tls);
  EXPECT_EQ(settings.ldap.ca_file, (folder_ / "corp.pem").string()) << "relative to the settings file";
  EXPECT_EQ(settings.ldap.bind, LdapSettings::Bind::Gssapi);
  EXPECT_EQ(settings.ldap.keytab, "/etc/krb5.keytab");
  EXPECT_EQ(settings.ldap.network_timeout_seconds, 3);
  EXPECT_EQ(settings.ldap.operation_timeout_seconds, 20);
  EXPECT_EQ(settings.ldap.page_size, 500);
  EXPECT_EQ(settings.ldap.max_connections, 4);
  EXPECT_EQ(settings.ldap.primary_group_attribute, "") << "present but empty: no primary groups";
  // This key and the five checked after it are absent from the file, so they keep their defaults,
  // unlike primary_group_attribute, which is present with an empty value.
  EXPECT_EQ(settings.ldap.user_name_attribute, "sAMAccountName");
  EXPECT_EQ(settings.ldap.group_name_attribute, "sAMAccountName");
  EXPECT_EQ(settings.ldap.member_of_attribute, "memberOf");
  EXPECT_EQ(settings.ldap.user_class, "user");
  EXPECT_EQ(settings.ldap.group_class, "group");
  EXPECT_EQ(settings.ldap.sid_attribute, "objectSid");
}

TEST_F(DirectorySettingsTest, UnusableValuesAreRefusedNamingTheKey) {
  // Each line spoils a single key. The numeric cases cover zero, a negative number and a word.
  const std::pair<const char*, const char*> cases[] = {
      {"starttls=maybe", "starttls"},
      {"bind=kerberos", "bind"},
      {"timeout=0", "timeout"},
      {"network_timeout=soon", "network_timeout"},
      {"page_size=-1", "page_size"},
      {"connections=0", "connections"},
  };
  for (const auto& [line, key] : cases) {
    Write(std::string("[directory]\nbackend=ldap\n") + line + "\n");
    try {
      fnReadDirectorySettings(path_);
      // Reached only when nothing was thrown. The failure is recorded without leaving the loop, so
      // the remaining lines are still tried.
      ADD_FAILURE() << "accepted " << line;
    } catch (const EDirectoryError& error) {
      EXPECT_NE(std::string(error.what()).find(key), std::string::npos) << error.what();
    }
  }
}

TEST_F(DirectorySettingsTest, NoFileIsAMachineInNoDomain) {
  // Nothing has written path_ in this test; the absent file reads as empty settings and is not an
  // error.
  const DirectorySettings settings = fnReadDirectorySettings(path_);
  EXPECT_EQ(settings.backend, "");
  EXPECT_EQ(settings.domain, "");
  // An empty backend still yields a directory object, one that lists no groups, so the caller gets
  // no null pointer.
  const auto directory = fnOpenDirectory(settings);
  EXPECT_EQ(directory->ListUserGroups("", "alice"), std::vector<std::string>{});
}

TEST_F(DirectorySettingsTest, UnknownBackendOrMissingKeysAreRefused) {
  DirectorySettings settings;
  settings.backend = "adsi";
  EXPECT_THROW(fnOpenDirectory(settings), EDirectoryError);
  // The backend is known this time, but no directory file has been named for it.
  settings.backend = "file";
  EXPECT_THROW(fnOpenDirectory(settings), EDirectoryError);
  settings.backend = "ldap";
  settings.ldap.uri = "ldap://127.0.0.1:1/";
  EXPECT_THROW(fnOpenDirectory(settings), EDirectoryError) << "no base DN";
}

TEST_F(DirectorySettingsTest, TheMachineDirectoryIsTheOneTheSettingsFileNames) {
  std::ofstream(folder_ / "directory.txt") << CorpDirectoryFile();
  Write("[directory]\nbackend=file\ndomain=CORP\nfile=directory.txt\n");  // beside the settings file
  ::setenv("TESSARY_DIRECTORY_CONF", path_.c_str(), 1);
  EXPECT_EQ(fnDirectorySettingsPath(), path_);
  const auto directory = fnOpenMachineDirectory();
  // The lookup says "corp" and the settings say "CORP": the domain is matched without regard to
  // case.
  EXPECT_EQ(directory->ListUserGroups("corp", "alice"), CorpMemberships().front().groups);
}

TEST_F(DirectorySettingsTest, TheMachineDirectoryReachesLdapThroughTheSettingsFile) {
  const SlapdServer& server = SharedSlapd();
  // The page size equals the server's size limit, so no single page asks for more entries than
  // that limit.
  Write("[directory]\nbackend=ldap\ndomain=CORP\nuri=" + server.Uri() + "\nbase_dn=" + kCorpBase + "\npage_size=" +
        std::to_string(SlapdServer::kSizeLimit) + "\n");
  ::setenv("TESSARY_DIRECTORY_CONF", path_.c_str(), 1);
  const auto directory = fnOpenMachineDirectory();
  // The expected groups are the same as for the file backend, so both must give them in the same
  // order.
  EXPECT_EQ(directory->ListUserGroups("corp", "alice"), CorpMemberships().front().groups);
  EXPECT_EQ(directory->ListDomainObjects("corp", DirectoryClass::Group), CorpGroups());
}

}  // namespace
}  // namespace tessary::test
