// A real slapd holding the benchmark's directory accounts (bench_accounts.h) in Active Directory's
// shape, for measuring drivebyuser with the LDAP directory. Each directory user is a direct member of
// its first kGroupsPerUser - 1 groups (memberOf, kept by the server's overlay) and has the last one as
// its primary group (primaryGroupID), so the LDAP directory lists kGroupsPerUser groups, like the
// directory file.
//
// Usage: tessary_bench_slapd <directory settings file to write>
// Starts slapd on a free loopback port (the tests' fixture), loads the accounts, writes directory
// settings that reach it, prints "ready" and runs until SIGTERM or SIGINT; then stops slapd and
// removes its files.
#include <cstddef>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "bench/bench_accounts.h"
#include "server/service/signal_wait.h"
#include "tests/directory/slapd_server.h"
#include "tests/directory/test_directories.h"

namespace tessary::bench {
namespace {

// Relative ids within the test domain's SID; clear of the ones the tests use.
unsigned fnUserRid(std::size_t user) { return static_cast<unsigned>(100'000 + user); }
unsigned fnGroupRid(std::size_t group) { return static_cast<unsigned>(50'000 + group); }

std::string fnUserDn(std::size_t user) { return "cn=" + fnUserName(user) + ",ou=Users," + test::kCorpBase; }

std::string fnSidValue(unsigned rid) { return test::Base64(test::CorpSid(rid)); }

std::string fnAccountsLdif() {
  std::ostringstream ldif;
  ldif << "dn: " << test::kCorpBase << "\nobjectClass: dcObject\nobjectClass: organization\no: corp\ndc: corp\n\n"
       << "dn: ou=Users," << test::kCorpBase << "\nobjectClass: organizationalUnit\nou: Users\n\n"
       << "dn: ou=Groups," << test::kCorpBase << "\nobjectClass: organizationalUnit\nou: Groups\n\n";
  // Members of each group, gathered from the users' memberships; the primary group stays out.
  std::vector<std::vector<std::size_t>> members(kDirectoryGroups + 1);
  for (std::size_t user = 1; user <= kDirectoryUsers; ++user) {
    const std::vector<std::size_t> groups = fnGroupsOfUser(user);
    for (std::size_t k = 0; k + 1 < groups.size(); ++k) members[groups[k]].push_back(user);
    ldif << "dn: " << fnUserDn(user) << "\nobjectClass: user\nobjectClass: securityPrincipal\ncn: " << fnUserName(user)
         << "\nsn: " << fnUserName(user) << "\nsAMAccountName: " << fnUserName(user)
         << "\nobjectSid:: " << fnSidValue(fnUserRid(user)) << "\nprimaryGroupID: " << fnGroupRid(groups.back())
         << "\n\n";
  }
  for (std::size_t group = 1; group <= kDirectoryGroups; ++group) {
    ldif << "dn: cn=" << fnGroupName(group) << ",ou=Groups," << test::kCorpBase
         << "\nobjectClass: group\nobjectClass: securityPrincipal\ncn: " << fnGroupName(group)
         << "\nsAMAccountName: " << fnGroupName(group) << "\ngroupType: -2147483646\nobjectSid:: "
         << fnSidValue(fnGroupRid(group)) << "\n";
    for (const std::size_t user : members[group]) ldif << "member: " << fnUserDn(user) << "\n";
    ldif << "\n";
  }
  return ldif.str();
}

void fnWriteSettings(const std::string& path, const test::SlapdServer& server) {
  std::ofstream file(path, std::ios::trunc);
  file << "[directory]\nbackend=ldap\ndomain=" << test::kTestDomain << "\nuri=" << server.Uri()
       << "\nbase_dn=" << test::kCorpBase << "\npage_size=" << test::SlapdServer::kSizeLimit << "\n";
  if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace
}  // namespace tessary::bench

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::cerr << "usage: tessary_bench_slapd <directory settings file to write>\n";
    return 2;
  }
  try {
    tessary::test::SlapdServer server;
    server.Add(tessary::bench::fnAccountsLdif());
    tessary::bench::fnWriteSettings(argv[1], server);
    // Held only now: slapd and ldapadd must not inherit blocked stop signals.
    tessary::fnHoldStopSignals();
    std::cout << "ready" << std::endl;
    tessary::fnWaitForStopSignal();
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "tessary_bench_slapd: " << error.what() << '\n';
    return 1;
  }
}
