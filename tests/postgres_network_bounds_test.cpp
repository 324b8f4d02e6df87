// The network bounds the server's PostgreSQL connections get where the store setting and the libpq
// environment name none.
#include "server/store/postgres_network_bounds.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

namespace tessary {
namespace {

// Keyed by keyword, so comparisons do not depend on the order of the table.
std::map<std::string, std::string> AllBounds() {
  std::map<std::string, std::string> bounds;
  for (const PostgresBound& bound : kPostgresNetworkBounds) bounds[bound.keyword] = bound.value;
  return bounds;
}

std::map<std::string, std::string> MissingBounds(const std::string& conninfo) {
  std::map<std::string, std::string> missing;
  for (const auto& [keyword, value] : fnMissingNetworkBounds(conninfo)) {
    // emplace refuses a keyword already present, so a bound returned twice is reported instead of
    // vanishing in the map.
    EXPECT_TRUE(missing.emplace(keyword, value).second) << keyword << " given twice";
  }
  return missing;
}

TEST(PostgresNetworkBounds, EveryBoundIsALibpqParameterWithAValueLibpqReads) {
  std::string conninfo;
  for (const auto& [keyword, value] : AllBounds()) conninfo += keyword + "=" + value + " ";
  char* error = nullptr;
  // Parses without connecting and returns null for a keyword libpq does not know, with the reason
  // in error.
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
  ASSERT_NE(options, nullptr) << (error != nullptr ? error : "");
  PQconninfoFree(options);
  // Holds only while PGCONNECT_TIMEOUT is unset or empty, since the environment also counts as
  // naming a bound.
  EXPECT_EQ(MissingBounds("postgresql://"), AllBounds()) << "nothing named: every bound";
}

TEST(PostgresNetworkBounds, WhatTheSettingNamesWins) {
  struct Case {
    const char* conninfo;
    std::vector<std::string> named;  // left out of the bounds
  };
  // Covers both URI schemes and the keyword=value form. A value of 0 still names its bound, and
  // sslmode, which is no bound, removes nothing.
  const Case cases[] = {
      {"postgresql://tessary@db.example.org/tessary", {}},
      {"postgresql://db.example.org/tessary?connect_timeout=2", {"connect_timeout"}},
      {"postgres://db/tessary?keepalives=0&sslmode=require", {"keepalives"}},
      {"host=db dbname=tessary connect_timeout=30 tcp_user_timeout=0", {"connect_timeout", "tcp_user_timeout"}},
      {"postgresql://db/tessary?keepalives_idle=60&keepalives_interval=10&keepalives_count=9",
       {"keepalives_idle", "keepalives_interval", "keepalives_count"}},
      {"postgresql://db/tessary?connect_timeout=", {}},  // empty: names nothing
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> expected = AllBounds();
    // With connect_timeout=2 in the address, all bounds but connect_timeout are expected. erase
    // must return 1, so a keyword that is not in the table stops the test.
    for (const std::string& keyword : c.named) ASSERT_EQ(expected.erase(keyword), 1u) << keyword;
    EXPECT_EQ(MissingBounds(c.conninfo), expected) << c.conninfo;
  }
}

TEST(PostgresNetworkBounds, TheLibpqEnvironmentWinsToo) {
  ::setenv("PGCONNECT_TIMEOUT", "12", 1);
  // Both results are taken first and compared after unsetenv, so the variable, which the whole
  // process shares, is gone before any check runs.
  const std::map<std::string, std::string> with_environment = MissingBounds("postgresql://db/tessary");
  ::setenv("PGCONNECT_TIMEOUT", "", 1);
  const std::map<std::string, std::string> with_empty_variable = MissingBounds("postgresql://db/tessary");
  ::unsetenv("PGCONNECT_TIMEOUT");
  std::map<std::string, std::string> expected = AllBounds();
  expected.erase("connect_timeout");
  EXPECT_EQ(with_environment, expected);
  // A variable set to empty text counts as not set, like the empty connect_timeout= in an address.
  EXPECT_EQ(with_empty_variable, AllBounds());
}

}  // namespace
}  // namespace tessary
