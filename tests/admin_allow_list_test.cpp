/*
 * Checks how AdminAllowList reads a text of addresses and networks and matches single client
 * addresses against the result. Lists are filled through fnAddEntries, questioned through
 * fniAllows, and their normal form is compared through Text(). No list is shared between tests, so
 * their order does not matter.
 */
#include "server/http/admin_allow_list.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace tessary {
namespace {

TEST(AdminAllowList, ByDefaultOnlyTheMachineItself) {
  const AdminAllowList allowed;
  for (const char* address : {"127.0.0.1", "127.255.255.254", "::1", "::ffff:127.0.0.1", "::FFFF:127.1.2.3"}) {
    EXPECT_TRUE(allowed.fniAllows(address)) << address;
  }
  for (const char* address : {"128.0.0.1", "126.255.255.255", "10.0.0.1", "0.0.0.0", "::", "::2", "fe80::1",
                              "::ffff:10.0.0.1", "::127.0.0.1", "", "?", "localhost", "127.0.0.1 "}) {
    EXPECT_FALSE(allowed.fniAllows(address)) << address;
  }
  EXPECT_EQ(allowed.Text(), "127.0.0.0/8, ::1");
}

TEST(AdminAllowList, AddsAddressesAndNetworksOfBothFamilies) {
  AdminAllowList allowed;
  // Blanks, tabs, newlines and commas all separate entries, and the empty place in ",," adds
  // nothing.
  allowed.fnAddEntries(" 192.0.2.0/24,198.51.100.7\tfd00:1::/64\n2001:db8::5 , 203.0.113.128/25,,0.0.0.0/32 ");
  struct Case {
    const char* address;
    bool allowed;
  };
  const Case cases[] = {
      {"192.0.2.0", true},       {"192.0.2.255", true},     {"::ffff:192.0.2.9", true},
      {"192.0.3.0", false},      {"198.51.100.7", true},    {"198.51.100.8", false},
      {"fd00:1::1", true},       {"fd00:1::ffff:1", true},  {"fd00:1:0:1::1", false},
      {"2001:db8::5", true},     {"2001:db8::6", false},    {"203.0.113.128", true},
      {"203.0.113.127", false},  {"0.0.0.0", true},         {"0.0.0.1", false},
      {"127.0.0.1", true},       {"::1", true},
  };
  for (const Case& each : cases) EXPECT_EQ(allowed.fniAllows(each.address), each.allowed) << each.address;
  EXPECT_EQ(allowed.Text(),
            "127.0.0.0/8, ::1, 192.0.2.0/24, 198.51.100.7, fd00:1::/64, 2001:db8::5, 203.0.113.128/25, 0.0.0.0/32");
}

TEST(AdminAllowList, ZeroLengthPrefixesAllowAWholeFamily) {
  AdminAllowList v4_only;
  v4_only.fnAddEntries("0.0.0.0/0");
  EXPECT_TRUE(v4_only.fniAllows("203.0.113.9"));
  EXPECT_FALSE(v4_only.fniAllows("2001:db8::9"));

  AdminAllowList everyone;
  everyone.fnAddEntries("::/0");
  EXPECT_TRUE(everyone.fniAllows("2001:db8::9"));
  EXPECT_TRUE(everyone.fniAllows("203.0.113.9"));
}

TEST(AdminAllowList, AnEntryThatIsNoAddressIsRefusedByNameAndNothingIsAdded) {
  for (const std::string entry : {"10.0.0.0/33", "fd00::/129", "10.0.0.0/", "10.0.0.0/x", "10.0.0.0/-1", "10.0.0.0/8/8",
                                  "/8", "10.0.0", "10.0.0.256", "files.example", "fd00:::1", "10.0.0.0/ 8"}) {
    AdminAllowList allowed;
    try {
      // The good entry comes before the bad one, so adding entries while still parsing would be
      // caught.
      allowed.fnAddEntries("192.0.2.1 " + entry + " 198.51.100.1");
      ADD_FAILURE() << entry << " was taken";
    } catch (const std::invalid_argument& error) {
      const std::string first_word = entry.substr(0, entry.find(' '));
      EXPECT_NE(std::string(error.what()).find("\"" + first_word + "\""), std::string::npos) << error.what();
    }
    EXPECT_FALSE(allowed.fniAllows("192.0.2.1")) << entry;
    EXPECT_EQ(allowed.Text(), "127.0.0.0/8, ::1") << entry;
  }
}

}  // namespace
}  // namespace tessary
