// Binding to the directory with Kerberos (SASL GSSAPI) and a client keytab, against a real KDC and a
// real slapd that accepts GSSAPI.

#include <gtest/gtest.h>
#include <stdlib.h>

#include "directory/directory_settings.h"
#include "tests/directory/kdc_server.h"
#include "tests/directory/test_directories.h"

namespace tessary::test {
namespace {

TEST(LdapKerberos, BindsWithTheKeytabTheSettingsName) {
  ::setenv("KRB5CCNAME", "MEMORY:tessary-test", 1);  // no ticket cache of the machine's own
  KdcServer kdc;
  SlapdServer server(SlapdServer::Kerberos{kdc.ServiceHost(), KdcServer::kRealm, kdc.ServiceKeytab()}, true);
  server.Add(CorpLdif(server));

  DirectorySettings settings;
  settings.backend = "ldap";
  settings.domain = kTestDomain;
  settings.ldap = CorpLdapSettings(server);
  settings.ldap.bind = LdapSettings::Bind::Gssapi;
  settings.ldap.keytab = kdc.ClientKeytab();
  const int before = server.AcceptedConnections();
  const auto directory = fnOpenDirectory(settings);
  for (const auto& [user, groups] : CorpMemberships()) {
    EXPECT_EQ(directory->ListUserGroups(kTestDomain, user), groups) << user << ": a refused bind gives no groups";
  }
  EXPECT_EQ(server.AcceptedConnections() - before, 1) << "bound once, the connection kept for every call";

  ::setenv("KRB5CCNAME", "MEMORY:tessary-test-without-tickets", 1);
  settings.ldap.keytab = server.Folder() + "/no-such.keytab";
  EXPECT_EQ(fnOpenDirectory(settings)->ListUserGroups(kTestDomain, "alice"), std::vector<std::string>{})
      << "without the client's key there is no bind";
  ::unsetenv("KRB5_CLIENT_KTNAME");
  ::unsetenv("KRB5CCNAME");
}

}  // namespace
}  // namespace tessary::test
