// The LDAP directory against a real slapd holding Active Directory-shaped accounts.

#include "directory/ldap_directory.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "directory/ntads2.h"
#include "tests/directory/test_directories.h"
#include "tests/directory/test_processes.h"

namespace tessary::test {
namespace {

using Names = std::vector<std::string>;

constexpr int kSizeLimitExceeded = 4;  // ldapsearch exits with the LDAP result code

// Google Test builds a new fixture for each test, so a change to settings_ ends with the test. The
// server behind server_ is shared instead: a test that stops it has to start it again, and entries
// added to it stay for the tests that follow.
class LdapDirectoryTest : public ::testing::Test {
 protected:
  SlapdServer& server_ = SharedSlapd();
  LdapSettings settings_ = CorpLdapSettings(server_);

  // Builds a new LdapDirectory from the current settings_ on each call, so a changed setting
  // counts from the next call on and no connection kept by an earlier call can hide its effect.
  Names GroupsOf(std::string_view user) { return LdapDirectory(settings_, kTestDomain).ListUserGroups(kTestDomain, user); }

  // The test:: prefix is needed: inside the class the bare name finds this two-argument member,
  // which hides the namespace function of the same name.
  std::string WritePasswordFile(const std::string& password, mode_t mode) {
    return test::WritePasswordFile(server_, password, mode);
  }
};

TEST_F(LdapDirectoryTest, ListsDirectGroupsInDirectoryOrderThenThePrimaryGroup) {
  // Vectors compare element by element, so a right set of groups in the wrong order fails too.
  for (const auto& [user, groups] : CorpMemberships()) {
    EXPECT_EQ(GroupsOf(user), groups) << user;
  }
}

TEST_F(LdapDirectoryTest, AccountNamesMatchWithoutRegardToCaseAsInActiveDirectory) {
  EXPECT_EQ(GroupsOf("ALICE"), GroupsOf("alice"));
  // Two empty lists would also be equal, so the line above proves nothing without this one.
  EXPECT_FALSE(GroupsOf("ALICE").empty());
}

TEST_F(LdapDirectoryTest, NestedGroupsAreNotFollowed) {
  const Names groups = GroupsOf("alice");  // alice is in Sales, and Sales is in All Staff
  EXPECT_EQ(std::find(groups.begin(), groups.end(), "All Staff"), groups.end());
}

TEST_F(LdapDirectoryTest, FilterSyntaxInAUserNameMatchesNothingButThatName) {
  // Unescaped, "al*" would find alice by wildcard. The names with a NUL carry an explicit length
  // of 6, as a plain literal would end at the NUL and turn the first into the real name "alice".
  // The last two are near misses of the account we*ird(1)\x: one has its star and backslash
  // already written as escapes, which must not be decoded into the real name, the other lacks the
  // final x.
  const std::vector<std::string> hostile{"*",
                                         "al*",
                                         "we*",
                                         "alice)(sAMAccountName=*",
                                         "*)(|(objectClass=*",
                                         "alice)",
                                         std::string("alice\0", 6),
                                         std::string("\0alice", 6),
                                         "alice\\2a",
                                         "we\\2aird(1)\\5cx",
                                         "we*ird(1)\\"};
  for (const auto& name : hostile) {
    EXPECT_EQ(GroupsOf(name), Names{}) << "name of " << name.size() << " bytes: " << name;
  }
  // The counterpart of the loop: the same special characters do find the account when they are its
  // exact name, so escaping does not lose it.
  EXPECT_EQ(GroupsOf("we*ird(1)\\x"), (Names{"Finance Team", "Domain Users"}));
}

TEST_F(LdapDirectoryTest, UnknownUserEmptyOrForeignDomainGiveNoGroups) {
  LdapDirectory directory(settings_, kTestDomain);
  EXPECT_EQ(directory.ListUserGroups(kTestDomain, "nosuchuser"), Names{});
  EXPECT_EQ(directory.ListUserGroups(kTestDomain, ""), Names{});
  EXPECT_EQ(directory.ListUserGroups("", "alice"), Names{});
  EXPECT_EQ(directory.ListUserGroups("OTHER", "alice"), Names{});
  // The domain is matched without regard to case, so only a different or empty name is turned
  // away.
  EXPECT_EQ(directory.ListUserGroups("corp", "alice"), CorpMemberships().front().groups);
  // Here the empty domain asked for equals the configured one, so a bare comparison of the two
  // would let it through; an empty domain still has to give no groups.
  EXPECT_EQ(LdapDirectory(settings_, "").ListUserGroups("", "alice"), Names{});
  settings_.base_dn = "ou=Missing,dc=corp,dc=example";  // the search for the user fails: no user object
  EXPECT_EQ(GroupsOf("alice"), Names{});
}

TEST_F(LdapDirectoryTest, StoppedDirectoryGivesNoGroupsAndComesBackWhenRestarted) {
  const Names before = GroupsOf("alice");
  server_.Stop();
  const Names while_stopped = GroupsOf("alice");
  LdapDirectory directory(settings_, kTestDomain);
  // The two calls report the same outage differently: looking up a user's groups gives an empty
  // list, while listing the domain's objects raises.
  EXPECT_THROW(directory.ListDomainObjects(kTestDomain, DirectoryClass::User), EDirectoryError);
  // The restart comes before the lists are compared, so the shared server is up again whatever the
  // comparisons say.
  server_.Start();
  EXPECT_EQ(before, CorpMemberships().front().groups);
  EXPECT_EQ(while_stopped, Names{});
  EXPECT_EQ(GroupsOf("alice"), before);
}

TEST_F(LdapDirectoryTest, SeveralAddressesAreTriedInTurn) {
  // The setting takes several addresses separated by spaces. Nothing is expected to listen on port
  // 1, so the groups have to come from the second address.
  settings_.uri = "ldap://127.0.0.1:1/ " + server_.Uri();  // the first domain controller is down
  EXPECT_EQ(GroupsOf("alice"), CorpMemberships().front().groups);
}

TEST_F(LdapDirectoryTest, ServerThatNeverAnswersIsGivenUpAfterTheTimeOut) {
  const SilentListener silent;
  settings_.uri = "ldap://127.0.0.1:" + std::to_string(silent.Port()) + "/";
  // Keeps the test short, since both calls below have to wait for an answer that does not come.
  settings_.operation_timeout_seconds = 1;
  EXPECT_EQ(GroupsOf("alice"), Names{});
  LdapDirectory directory(settings_, kTestDomain);
  EXPECT_THROW(directory.ListDomainObjects(kTestDomain, DirectoryClass::Group), EDirectoryError);
}

TEST_F(LdapDirectoryTest, SimpleBindWithAPasswordFileThatOnlyTheServiceReads) {
  settings_.bind_dn = kReaderDn;
  settings_.password_file = WritePasswordFile(kReaderPassword, 0600);
  EXPECT_EQ(GroupsOf("alice"), CorpMemberships().front().groups);

  // A refused bind gives an empty list, but the file problems further down raise: a wrong file
  // mode or a missing file is a fault of the settings, not of the server.
  settings_.password_file = WritePasswordFile("wrong-password", 0600);
  EXPECT_EQ(GroupsOf("alice"), Names{}) << "a refused bind is a directory that cannot be reached";

  settings_.password_file = WritePasswordFile(kReaderPassword, 0640);
  EXPECT_THROW(GroupsOf("alice"), EDirectoryError) << "a password file that others may read is refused";
  settings_.password_file = server_.Folder() + "/no-such-file";
  EXPECT_THROW(GroupsOf("alice"), EDirectoryError);
}

TEST_F(LdapDirectoryTest, TlsThroughLdapsOrStartTlsWithATrustedCertificateOnly) {
  const Names alice = CorpMemberships().front().groups;
  settings_.ca_file = server_.CertificateFile();
  settings_.start_tls = true;
  EXPECT_EQ(GroupsOf("alice"), alice) << "StartTLS";
  settings_.start_tls = false;
  settings_.uri = server_.LdapsUri();
  EXPECT_EQ(GroupsOf("alice"), alice) << "LDAPS";

  // A certificate nobody vouched for is a directory that cannot be reached.
  settings_.ca_file = TESSARY_TEST_DIRECTORY_SOURCE_DIR "/untrusted-ca.pem";
  EXPECT_EQ(GroupsOf("alice"), Names{}) << "LDAPS";
  settings_.uri = server_.Uri();
  settings_.start_tls = true;
  EXPECT_EQ(GroupsOf("alice"), Names{}) << "StartTLS";
}

TEST_F(LdapDirectoryTest, ListingsLongerThanTheServerLimitArriveThroughPaging) {
  // The server refuses to return more than kSizeLimit entries to a search that does not page.
  const std::string log = server_.Folder() + "/ldapsearch.log";
  // Shows that the limit is really in force: without paging the same search is cut off with the
  // size limit error. Together with the next check, this means the full list below cannot have
  // come from one unpaged search.
  ASSERT_EQ(RunProgram({"ldapsearch", "-x", "-H", server_.Uri(), "-b", kCorpBase, "(objectClass=group)"}, log),
            kSizeLimitExceeded);
  ASSERT_GT(CorpGroups().size(), static_cast<std::size_t>(SlapdServer::kSizeLimit));

  LdapDirectory directory(settings_, kTestDomain);
  EXPECT_EQ(directory.ListDomainObjects(kTestDomain, DirectoryClass::Group), CorpGroups());
  EXPECT_EQ(directory.ListDomainObjects(kTestDomain, DirectoryClass::User), CorpUsers())
      << "user accounts only: no computer account, no referral followed";
  // A foreign domain raises here, although ListUserGroups answers it with an empty list.
  EXPECT_THROW(directory.ListDomainObjects("OTHER", DirectoryClass::User), EDirectoryError);
}

TEST_F(LdapDirectoryTest, GroupsBehindAReferralOrGoneAreLeftOutAndANonGroupIsRaised) {
  // Membership is read from seeAlso, so these accounts can point at entries other than ordinary
  // groups. Targets that cannot be read are skipped and the remaining groups still come back, with
  // the primary group last; victor's case raises instead.
  settings_.member_of_attribute = "seeAlso";
  EXPECT_EQ(GroupsOf("rita"), (Names{"Sales", "Domain Users"}));
  EXPECT_EQ(GroupsOf("nina"), (Names{"Sales", "IT", "Domain Users"}));
  EXPECT_THROW(GroupsOf("victor"), EDirectoryError);
}

TEST_F(LdapDirectoryTest, AFailureWhileListingAFoundUsersGroupsIsRaised) {
  // The server outlives the test, so when the tests are repeated in one process the entry is
  // already there and adding it again would fail.
  static bool added = false;
  if (!added) {
    // The double colon marks a base64 value, and this one holds just two bytes, too few for a SID.
    // The user is found by name, but no SID for primary group 513 can be built from it, so the
    // call raises rather than return a list short of a group.
    server_.Add("dn: cn=badsid,ou=Users,dc=corp,dc=example\nobjectClass: user\nobjectClass: securityPrincipal\n"
                "cn: badsid\nsn: badsid\nsAMAccountName: badsid\nobjectSid:: AQI=\nprimaryGroupID: 513\n");
    added = true;
  }
  EXPECT_THROW(GroupsOf("badsid"), EDirectoryError);
}

TEST_F(LdapDirectoryTest, OpenLdapAccountsThroughTheirOwnAttributeAndClassNames) {
  settings_.base_dn = "dc=openldap,dc=example";
  settings_.user_class = "inetOrgPerson";
  settings_.group_class = "groupOfNames";
  settings_.user_name_attribute = "uid";
  settings_.group_name_attribute = "cn";
  // With no attribute name there is no primary group to look up, so the lists below hold direct
  // memberships only.
  settings_.primary_group_attribute.clear();
  LdapDirectory directory(settings_, kTestDomain);
  EXPECT_EQ(directory.ListUserGroups(kTestDomain, "carol"), (Names{"devs", "ops"}));
  EXPECT_EQ(directory.ListUserGroups(kTestDomain, "dave"), (Names{"ops"}));
  EXPECT_EQ(directory.ListDomainObjects(kTestDomain, DirectoryClass::User), (Names{"carol", "dave"}));
  EXPECT_EQ(directory.ListDomainObjects(kTestDomain, DirectoryClass::Group), (Names{"devs", "ops"}));
}

TEST_F(LdapDirectoryTest, DomainFactsComeFromTheSettingsAndTheDirectory) {
  LdapDirectory directory(settings_, kTestDomain);
  TNTADS2 facts(directory);
  EXPECT_EQ(facts.Lasterror, 0) << facts.LasterrorS;
  EXPECT_EQ(facts.Info.SDomain, kTestDomain);
  EXPECT_EQ(facts.Info.Domain, kCorpBase);
  EXPECT_EQ(facts.Info.Forest, kCorpBase);

  settings_.uri = "ldap://127.0.0.1:1/";
  LdapDirectory unreachable(settings_, kTestDomain);
  // Constructing the component does not throw when the directory fails; the failure shows in
  // Lasterror and LasterrorS. SDomain is known without the server, while Domain stays empty until
  // the server answers.
  TNTADS2 partial(unreachable);
  EXPECT_EQ(partial.Lasterror, TNTADS2::kInfoFailed);
  EXPECT_FALSE(partial.LasterrorS.empty());
  EXPECT_EQ(partial.Info.SDomain, kTestDomain) << "read before the directory failed";
  EXPECT_EQ(partial.Info.Domain, "");
}

}  // namespace
}  // namespace tessary::test
