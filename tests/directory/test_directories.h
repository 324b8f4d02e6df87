#pragma once
// The accounts that the directory tests run against, the same in a real slapd and in a directory file.
//
// Domain CORP (SID S-1-5-21-1111-2222-3333):
//   alice         direct member of Sales then IT, primary group Domain Users
//   bob           no direct groups, primary group Finance Team
//   we*ird(1)\x   direct member of Finance Team, primary group Domain Users (a name full of filter syntax)
//   rita, victor, nina  primary group Domain Users, members of nothing else; their seeAlso values
//                 name a group behind a referral, Sales and a deleted group (rita), Sales and a user
//                 (victor), a deleted group, Sales, a group behind a referral and IT (nina)
//   u01 ... u06   primary group Domain Users, members of nothing else
//   helpdesk      direct member of the group HelpDesk (a group of its own name), primary Domain Users
//   many          direct member of g01 ... g06, more groups than the server returns entries at once
//   PC01$         a computer account
// Groups, in directory order: Domain Users, Finance Team, Sales, IT, All Staff (holds the group Sales,
// not its members), Empty, HelpDesk, g01 ... g06.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "directory/ldap_settings.h"
#include "tests/directory/slapd_server.h"

namespace tessary::test {

inline constexpr const char* kTestDomain = "CORP";
inline constexpr const char* kCorpBase = "dc=corp,dc=example";
inline constexpr const char* kReaderDn = "cn=reader,dc=corp,dc=example";
inline constexpr const char* kReaderPassword = "reader-secret";
// Accounts whose direct and primary groups the tests check: name, groups in directory order.
struct ExpectedGroups {
  std::string user;
  std::vector<std::string> groups;
};
const std::vector<ExpectedGroups>& CorpMemberships();
const std::vector<std::string>& CorpUsers();   // every user account, computers left out
const std::vector<std::string>& CorpGroups();  // every group, in directory order

// `bytes` in base64, as LDIF writes binary values ("attribute:: value").
std::string Base64(std::string_view bytes);

// The binary form of S-1-5-21-1111-2222-3333-<rid>.
std::string CorpSid(unsigned rid);

// LDIF of the CORP domain; ou=Remote is a referral to ou=Remote,dc=openldap,dc=example on `server`.
std::string CorpLdif(const SlapdServer& server);
// LDIF of dc=openldap,dc=example: carol in devs and ops, dave in ops, and the group
// cn=Remote Staff,ou=Remote that the referral of CorpLdif leads to.
std::string OpenLdapLdif();
// The CORP domain as a directory file.
std::string CorpDirectoryFile();

// Settings that reach `server`'s CORP database anonymously, paging in pages smaller than its limit.
LdapSettings CorpLdapSettings(const SlapdServer& server);

// Writes `password` into a bind password file in `server`'s folder, with `mode`; returns its path.
std::string WritePasswordFile(const SlapdServer& server, const std::string& password, mode_t mode);

// The one slapd of this test program, started with both databases loaded on first use, logging the
// connections it accepts.
SlapdServer& SharedSlapd();

}  // namespace tessary::test
