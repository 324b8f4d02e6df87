/*
 * Checks the pure helpers behind the LDAP searches, which need no server: escaping text and binary
 * values for a filter, and swapping the last number of an account's SID to get another SID of the
 * same domain.
 */
#include <gtest/gtest.h>

#include "directory/directory.h"
#include "directory/ldap_filter.h"
#include "directory/ldap_sid.h"
#include "tests/directory/test_directories.h"

namespace tessary::test {
namespace {

TEST(LdapFilter, EscapesExactlyTheFilterSyntaxOfRfc4515) {
  const std::pair<std::string, std::string> cases[] = {
      {"alice", "alice"},
      {"*", "\\2a"},
      {"a(b)c", "a\\28b\\29c"},
      {"back\\slash", "back\\5cslash"},
      {std::string("nul\0byte", 8), "nul\\00byte"},
      {"*)(uid=*", "\\2a\\29\\28uid=\\2a"},
      {"Dom\xc3\xa4ne Users", "Dom\xc3\xa4ne Users"},
      {"", ""},
  };
  for (const auto& [value, escaped] : cases) EXPECT_EQ(fnEscapeLdapFilterValue(value), escaped) << value;
}

TEST(LdapFilter, EscapesEveryByteOfABinaryValue) {
  EXPECT_EQ(fnEscapeLdapFilterBytes(std::string("\x01\x05\x00\xff*", 5)), "\\01\\05\\00\\ff\\2a");
}

TEST(LdapSid, ReplacesTheRidOfAnAccountSid) {
  EXPECT_EQ(fnSidInSameDomain(CorpSid(1001), 513), CorpSid(513));
  // The largest values must survive as unsigned 32-bit numbers.
  EXPECT_EQ(fnSidInSameDomain(CorpSid(513), 0xfffffffe), CorpSid(0xfffffffe));
}

TEST(LdapSid, RefusesMalformedSids) {
  const std::string sid = CorpSid(1001);
  // In turn: empty, two bytes, one byte short, one byte too long, and a bare header with no RID to
  // replace.
  for (const std::string& bad : {std::string(), std::string("\x01\x02", 2), sid.substr(0, sid.size() - 1),
                                 sid + "x", std::string("\x01\x00\x00\x00\x00\x00\x00\x05", 8)}) {
    EXPECT_THROW(fnSidInSameDomain(bad, 513), EDirectoryError) << bad.size();
  }
}

}  // namespace
}  // namespace tessary::test
