/*
 * Builds the test accounts from two tables, one of groups and one of users, and renders them as
 * LDIF for slapd, as a directory file and as plain name lists. The expected memberships are a
 * separate, hand-written list that also feeds the directory file, so a change to a group's members
 * or a user's primary group has to be made there as well. SharedSlapd starts one server on first
 * use and loads the LDIF of both databases into it.
 */
#include "tests/directory/test_directories.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>

namespace tessary::test {
namespace {

constexpr unsigned kDomainUsersRid = 513;

// Memberships the memberof overlay would never write, kept in seeAlso for the tests that read
// memberships from there: a group under ou=Remote (answered with a referral, as AD answers for a group
// of another domain; chasing it would find a group), a group that exists, one that is gone.
const std::vector<std::string> kRitaSeeAlso{"cn=Remote Staff,ou=Remote,dc=corp,dc=example",
                                            "cn=Sales,ou=Groups,dc=corp,dc=example",
                                            "cn=Gone,ou=Groups,dc=corp,dc=example"};
// The same between groups that exist, so that the groups after them must still come, in order.
const std::vector<std::string> kNinaSeeAlso{"cn=Gone,ou=Groups,dc=corp,dc=example",
                                            "cn=Sales,ou=Groups,dc=corp,dc=example",
                                            "cn=Remote Staff,ou=Remote,dc=corp,dc=example",
                                            "cn=IT,ou=Groups,dc=corp,dc=example"};
// A membership that names a user.
const std::vector<std::string> kVictorSeeAlso{"cn=Sales,ou=Groups,dc=corp,dc=example",
                                              "cn=alice,ou=Users,dc=corp,dc=example"};

// Members are given by cn, not by account name, because CorpLdif turns them into DNs.
struct Group {
  std::string name;
  unsigned rid;
  std::vector<std::string> member_cns;  // cn values under ou=Users, or "group:<cn>" for a group
};

// cn and account differ for one user, weird: its DN stays plain while its sAMAccountName carries
// the filter syntax.
struct User {
  std::string cn;
  std::string account;
  unsigned rid;
  unsigned primary_group_rid;
  std::vector<std::string> see_also = {};
};

// The order here is the directory order that tests compare against. Finance Team (1102) stands
// before Sales (1101), so a result sorted by RID or by name does not pass for it. Domain Users
// lists no members, since its users point to it through primaryGroupID alone.
const std::vector<Group>& Groups() {
  static const std::vector<Group> groups = [] {
    std::vector<Group> list{{"Domain Users", kDomainUsersRid, {}},
                            {"Finance Team", 1102, {"weird"}},
                            {"Sales", 1101, {"alice"}},
                            {"IT", 1103, {"alice"}},
                            {"All Staff", 1105, {"group:Sales"}},
                            {"Empty", 1106, {}},
                            {"HelpDesk", 1107, {"helpdesk"}}};
    // Gives g01 to g06 the RIDs 1111 to 1116. Six groups for one user are one more than
    // kSizeLimit, so reading them all takes a second page.
    for (unsigned i = 1; i <= 6; ++i) list.push_back({"g0" + std::to_string(i), 1110 + i, {"many"}});
    return list;
  }();
  return groups;
}

const std::vector<User>& Users() {
  static const std::vector<User> users = [] {
    std::vector<User> list{{"alice", "alice", 1001, kDomainUsersRid},
                           {"bob", "bob", 1002, 1102},
                           {"weird", "we*ird(1)\\x", 1003, kDomainUsersRid},
                           {"rita", "rita", 1004, kDomainUsersRid, kRitaSeeAlso},
                           {"victor", "victor", 1005, kDomainUsersRid, kVictorSeeAlso},
                           {"helpdesk", "helpdesk", 1006, kDomainUsersRid},
                           {"many", "many", 1007, kDomainUsersRid},
                           {"nina", "nina", 1008, kDomainUsersRid, kNinaSeeAlso}};
    // u01 to u06 get the RIDs 1011 to 1016, clear of the fixed users above. A new user needs a RID
    // that no other user or group has, or two entries would share an objectSid.
    for (unsigned i = 1; i <= 6; ++i) list.push_back({"u0" + std::to_string(i), "u0" + std::to_string(i), 1010 + i,
                                                      kDomainUsersRid});
    return list;
  }();
  return users;
}


std::string UserDn(const std::string& cn) { return "cn=" + cn + ",ou=Users," + std::string(kCorpBase); }
std::string GroupDn(const std::string& cn) { return "cn=" + cn + ",ou=Groups," + std::string(kCorpBase); }

}  // namespace

std::string Base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Each step packs three bytes into 24 bits and cuts them into four 6-bit digits, with = for
    // digits that have no input byte: the two bytes AB become QUI=. The cast to unsigned char
    // keeps bytes from 0x80 up from being sign-extended over the rest of the chunk.
    unsigned chunk = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) chunk |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) chunk |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(chunk >> 18) & 63];
    out += kAlphabet[(chunk >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(chunk >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[chunk & 63] : '=';
  }
  return out;
}

std::string CorpSid(unsigned rid) {
  // The braces make a string of eight single bytes, zeros included; the last six are the
  // authority, high byte first.
  std::string sid{1, 5, 0, 0, 0, 0, 0, 5};  // revision 1, 5 sub-authorities, NT authority
  for (const unsigned sub_authority : {21u, 1111u, 2222u, 3333u, rid}) {
    // Sub-authorities are stored low byte first, four bytes each: 513 becomes 01 02 00 00. The
    // whole SID is 8 + 5 * 4 = 28 bytes.
    for (int shift = 0; shift < 32; shift += 8) sid += static_cast<char>((sub_authority >> shift) & 0xff);
  }
  return sid;
}

// Direct groups come first, in the order of Groups(), and the primary group last. Nesting is not
// followed: alice is in Sales, which All Staff holds, yet All Staff is not listed for her.
const std::vector<ExpectedGroups>& CorpMemberships() {
  static const std::vector<ExpectedGroups> memberships{
      {"alice", {"Sales", "IT", "Domain Users"}},
      {"bob", {"Finance Team"}},
      {"we*ird(1)\\x", {"Finance Team", "Domain Users"}},
      {"rita", {"Domain Users"}},
      {"u01", {"Domain Users"}},
      {"helpdesk", {"HelpDesk", "Domain Users"}},
      {"many", {"g01", "g02", "g03", "g04", "g05", "g06", "Domain Users"}},
  };
  return memberships;
}

const std::vector<std::string>& CorpUsers() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const auto& user : Users()) list.push_back(user.account);
    return list;
  }();
  return names;
}

const std::vector<std::string>& CorpGroups() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const auto& group : Groups()) list.push_back(group.name);
    return list;
  }();
  return names;
}

// ldapadd adds the records in the order written, so each parent comes before its children. An
// empty line ends a record, which is why each one closes with a blank line.
std::string CorpLdif(const SlapdServer& server) {
  std::ostringstream ldif;
  ldif << "dn: " << kCorpBase << "\nobjectClass: dcObject\nobjectClass: organization\no: corp\ndc: corp\n\n"
       << "dn: ou=Users," << kCorpBase << "\nobjectClass: organizationalUnit\nou: Users\n\n"
       << "dn: ou=Groups," << kCorpBase << "\nobjectClass: organizationalUnit\nou: Groups\n\n"
       << "dn: " << kReaderDn << "\nobjectClass: organizationalRole\nobjectClass: simpleSecurityObject\n"
       << "cn: reader\nuserPassword: " << kReaderPassword << "\n\n"
       << "dn: ou=Remote," << kCorpBase << "\nobjectClass: referral\nobjectClass: extensibleObject\nou: Remote\n"
       << "ref: " << server.Uri() << "ou=Remote,dc=openldap,dc=example\n\n";
  for (const auto& user : Users()) {
    ldif << "dn: " << UserDn(user.cn) << "\nobjectClass: user\nobjectClass: securityPrincipal\n"
         << "cn: " << user.cn << "\nsn: " << user.cn << "\nsAMAccountName: " << user.account << "\n"
         << "objectSid:: " << Base64(CorpSid(user.rid)) << "\nprimaryGroupID: " << user.primary_group_rid << "\n";
    for (const auto& dn : user.see_also) ldif << "seeAlso: " << dn << "\n";
    ldif << "\n";
  }
  // Written apart from Users(), so CorpUsers and the directory file leave it out although its
  // object class is that of a user. Its primary group 515 matches no group in Groups().
  ldif << "dn: " << UserDn("PC01") << "\nobjectClass: user\nobjectClass: securityPrincipal\ncn: PC01\nsn: PC01\n"
       << "sAMAccountName: PC01$\nobjectSid:: " << Base64(CorpSid(1500)) << "\nprimaryGroupID: 515\n\n";
  // Groups follow the users because the memberof overlay writes memberOf into the members' entries
  // when a group is added, so these must exist by then. For the same reason All Staff stands after
  // Sales in the table.
  for (const auto& group : Groups()) {
    ldif << "dn: " << GroupDn(group.name) << "\nobjectClass: group\nobjectClass: securityPrincipal\n"
         << "cn: " << group.name << "\nsAMAccountName: " << group.name << "\ngroupType: -2147483646\n"
         << "objectSid:: " << Base64(CorpSid(group.rid)) << "\n";
    for (const auto& member : group.member_cns) {
      // The prefix group: is six characters long, so group:Sales becomes the DN of Sales under
      // ou=Groups, while alice becomes a DN under ou=Users.
      ldif << "member: " << (member.starts_with("group:") ? GroupDn(member.substr(6)) : UserDn(member)) << "\n";
    }
    ldif << "\n";
  }
  return ldif.str();
}

std::string OpenLdapLdif() {
  const std::string base = "dc=openldap,dc=example";
  std::ostringstream ldif;
  ldif << "dn: " << base << "\nobjectClass: dcObject\nobjectClass: organization\no: openldap\ndc: openldap\n\n";
  for (const char* uid : {"carol", "dave"}) {
    ldif << "dn: uid=" << uid << "," << base << "\nobjectClass: inetOrgPerson\nuid: " << uid << "\ncn: " << uid
         << "\nsn: " << uid << "\n\n";
  }
  // Has the object classes and attributes of a CORP group, so a client that followed the referral
  // would get a believable group. RID 1200 is used by no CORP entry.
  ldif << "dn: ou=Remote," << base << "\nobjectClass: organizationalUnit\nou: Remote\n\n"
       << "dn: cn=Remote Staff,ou=Remote," << base << "\nobjectClass: group\nobjectClass: securityPrincipal\n"
       << "cn: Remote Staff\nsAMAccountName: Remote Staff\ngroupType: -2147483646\nobjectSid:: "
       << Base64(CorpSid(1200)) << "\n\n";
  ldif << "dn: cn=devs," << base << "\nobjectClass: groupOfNames\ncn: devs\nmember: uid=carol," << base << "\n\n"
       << "dn: cn=ops," << base << "\nobjectClass: groupOfNames\ncn: ops\nmember: uid=carol," << base
       << "\nmember: uid=dave," << base << "\n\n";
  return ldif.str();
}

std::string CorpDirectoryFile() {
  std::ostringstream file;
  file << "# The CORP test domain\n";
  for (const auto& group : Groups()) file << "group " << group.name << "\n";
  for (const auto& user : Users()) {
    file << "user " << user.account;
    // Matched by account name, not cn. alice gives "user alice: Sales, IT, Domain Users"; a user
    // without an entry, such as victor, gets a line with the name alone.
    for (const auto& membership : CorpMemberships()) {
      if (membership.user != user.account) continue;
      for (std::size_t i = 0; i < membership.groups.size(); ++i) file << (i == 0 ? ": " : ", ") << membership.groups[i];
    }
    file << "\n";
  }
  return file.str();
}

LdapSettings CorpLdapSettings(const SlapdServer& server) {
  LdapSettings settings;
  settings.uri = server.Uri();
  settings.base_dn = kCorpBase;
  // Pages of 5 - 2 = 3 entries stay below the server's limit, so a listing of the 13 groups takes
  // five pages.
  settings.page_size = SlapdServer::kSizeLimit - 2;
  settings.network_timeout_seconds = 2;
  settings.operation_timeout_seconds = 5;
  return settings;
}

std::string WritePasswordFile(const SlapdServer& server, const std::string& password, mode_t mode) {
  const std::string path = server.Folder() + "/bind-password";
  // Opening an existing file would keep its old mode, and one left read-only could not be opened
  // for writing by an ordinary user. Each server has one such file, so a second call replaces the
  // first password.
  std::filesystem::remove(path);
  // The temporary stream is closed at the end of this statement, so the password is written before
  // the mode is narrowed.
  std::ofstream(path) << password << "\n";
  ::chmod(path.c_str(), mode);
  return path;
}

SlapdServer& SharedSlapd() {
  // If starting or loading throws, the server is destroyed and the static stays unset, so the next
  // call tries again from the start.
  static const std::unique_ptr<SlapdServer> server = [] {
    auto started = std::make_unique<SlapdServer>(SlapdServer::Kerberos{}, true);
    // The server has to run before its LDIF can be built, since the referral in it holds the port
    // chosen at start.
    started->Add(CorpLdif(*started));
    started->Add(OpenLdapLdif(), SlapdServer::kOpenLdapAdminDn);
    return started;
  }();
  return *server;
}

}  // namespace tessary::test
