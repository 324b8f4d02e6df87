// The setting that names the server: one name, or a list of them, for the client and the console.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "protocol/server_list.h"
#include "protocol/server_name.h"

namespace tessary {
namespace {

// Each row pairs a typed name with the text fnCheckServerName must return, or nullopt for a
// refusal. Only the edges of an accepted name change: outer blanks and the brackets of
// "[fe80::1:2]" go, while the trailing dot of "fs01.corp.example." stays. The 64 letters are one
// more than a DNS label may hold.
TEST(ServerName, AcceptsHostNamesAndAddressesOnly) {
  struct Case {
    std::string typed;
    std::optional<std::string> accepted;
  };
  const std::vector<Case> cases = {
      {" fs01 ", "fs01"},
      {"fs01.corp.example.", "fs01.corp.example."},
      {"192.168.1.20", "192.168.1.20"},
      {"srv_01", "srv_01"},  // Windows machine names may hold "_"
      {"srv_01.corp.example", "srv_01.corp.example"},
      {"::1", "::1"},
      {"[fe80::1:2]", "fe80::1:2"},
      {"2001:db8::10.0.0.1", "2001:db8::10.0.0.1"},
      {"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"fs01:2561", std::nullopt},
      {"fs01/getall.html?", std::nullopt},
      {"user@fs01", std::nullopt},
      {"fs 01", std::nullopt},
      {"-fs01", std::nullopt},
      {"fs01..corp", std::nullopt},
      {"192.168.1.300", std::nullopt},
      {"1:2:3:4:5:6:7:8:9", std::nullopt},
      {"1::2::3", std::nullopt},
      {"[fs01]", std::nullopt},
      {std::string(64, 'a'), std::nullopt},
      {"caf\xC3\xA9", std::nullopt},
  };
  for (const Case& each : cases) EXPECT_EQ(fnCheckServerName(each.typed), each.accepted) << "[" << each.typed << "]";
  // fnUrlHost puts back the brackets that fnCheckServerName takes off: in a URL, the colons of a
  // bare IPv6 address would run into the one before the port.
  EXPECT_EQ(fnUrlHost("fe80::1"), "[fe80::1]");
  EXPECT_EQ(fnUrlHost("fs01"), "fs01");
}

// Commas, blanks, tabs and line breaks all separate entries, and blanks beside a comma belong to
// it, so "fs02 , fs01" gives two servers with no empty entry between them. The order is the
// setting's own, never sorted.
TEST(ServerList, ReadsOneServerOrSeveralInTheirOrder) {
  struct Case {
    std::string setting;
    std::vector<std::string> servers;
  };
  const std::vector<Case> cases = {
      {"fs01", {"fs01"}},
      {"  fs01.corp.example  ", {"fs01.corp.example"}},
      {"fs01,fs02", {"fs01", "fs02"}},
      {"fs02 , fs01", {"fs02", "fs01"}},
      {"fs01 fs02\tfs03", {"fs01", "fs02", "fs03"}},
      {"fs01,fs02 fs03", {"fs01", "fs02", "fs03"}},
      {"\r\nfs01,\r\n192.0.2.7\r\n", {"fs01", "192.0.2.7"}},
      {"[fd00::1], ::1, 10.0.0.1", {"fd00::1", "::1", "10.0.0.1"}},
      {"FS01, fs01.corp", {"FS01", "fs01.corp"}},
  };
  for (const Case& each : cases) {
    const ServerList list = fnReadServerList(each.setting);
    EXPECT_EQ(list.error, "") << "[" << each.setting << "]";
    EXPECT_EQ(list.servers, each.servers) << "[" << each.setting << "]";
    // What the console stores reads back to the same servers.
    EXPECT_EQ(fnReadServerList(fnServerListText(list.servers)).servers, each.servers) << "[" << each.setting << "]";
  }
  // IPv6 addresses are stored without brackets, a form the reader also takes.
  EXPECT_EQ(fnServerListText({"fs01", "fd00::1", "fs02"}), "fs01, fd00::1, fs02");
}

// All or nothing: one wrong entry and no server is given, with what is wrong.
TEST(ServerList, RefusesTheWholeSettingForOneWrongEntry) {
  struct Case {
    std::string setting;
    std::string error;
  };
  // Only commas can make an empty entry: a setting of nothing but blanks names no server, but ","
  // has an empty entry. A semicolon does not separate, so "fs01;fs02" is judged as one name.
  // Duplicates are found regardless of case and brackets, and the message quotes the later one:
  // "fs01, fs02, FS01" reports "FS01".
  const std::vector<Case> cases = {
      {"", "no server is named"},
      {" \t ", "no server is named"},
      {",", "an entry between commas is empty"},
      {"fs01,,fs02", "an entry between commas is empty"},
      {"fs01, ,fs02", "an entry between commas is empty"},
      {"fs01,", "an entry between commas is empty"},
      {",fs01", "an entry between commas is empty"},
      {"fs01;fs02", "\"fs01;fs02\" is no host name, IPv4 or IPv6 address"},
      {"fs01, fs02:2561", "\"fs02:2561\" is no host name, IPv4 or IPv6 address"},
      {"fs01 http://fs02/", "\"http://fs02/\" is no host name, IPv4 or IPv6 address"},
      {"fs01, fs02, FS01", "\"FS01\" is named twice"},
      {"[::1] ::1", "\"::1\" is named twice"},
  };
  for (const Case& each : cases) {
    const ServerList list = fnReadServerList(each.setting);
    EXPECT_EQ(list.error, each.error) << "[" << each.setting << "]";
    // Entries that were good before the wrong one must not leak out: "fs01, fs02:2561" gives no
    // servers, not just fs01.
    EXPECT_TRUE(list.servers.empty()) << "[" << each.setting << "]";
  }
}

}  // namespace
}  // namespace tessary
