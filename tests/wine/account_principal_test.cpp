#include "server/http/account_principal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tessary {
namespace {

TEST(AccountPrincipal, TurnsTheAccountNameIntoUserAtRealm) {
  struct Case {
    const char* account;
    std::optional<std::string> principal;
  };
  const Case cases[] = {
      {"EXAMPLE\\ana", "ana@EXAMPLE"},
      {"EXAMPLE\\Ana.Maria", "Ana.Maria@EXAMPLE"},  // as the domain gives it: comparing is the caller's
      {"ana@EXAMPLE.ORG", "ana@EXAMPLE.ORG"},       // Kerberos' own form stays
      {"ana", "ana"},
      {"", std::nullopt},
      {"EXAMPLE\\", std::nullopt},
      {"\\ana", std::nullopt},
      {"EXAMPLE\\sub\\ana", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(fnPrincipalFromAccountName(c.account), c.principal) << c.account;
}

}  // namespace
}  // namespace tessary
