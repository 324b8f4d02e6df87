/*
 * Checks a cache that holds the rows of groups for one store version at a time. Each test names a
 * version with fnUseVersion, stores rows with fnKeep and looks at what fnFind still returns, where
 * null means not known. The bounds come from the class's own constants, so the cases follow when
 * those change.
 */
#include "server/store/group_rows_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary {
namespace {

std::vector<DriveAssignment> Rows(std::size_t count, const std::string& group) {
  std::vector<DriveAssignment> rows(count);
  for (std::size_t i = 0; i < count; ++i) {
    rows[i].netdriveid = static_cast<std::int64_t>(i + 1);
    rows[i].ndgroupname = group;
  }
  return rows;
}

TEST(GroupRowsCache, KeepsRowsForOneVersionOnly) {
  GroupRowsCache cache;
  cache.fnUseVersion(7);
  EXPECT_EQ(cache.fnFind("ventas"), nullptr);
  EXPECT_EQ(cache.fnKeep("ventas", Rows(2, "ventas")).size(), 2u);
  EXPECT_EQ(cache.fnKeep("vacio", {}).size(), 0u);

  // Naming the same version again keeps what is cached; only the change to 8 below drops it.
  cache.fnUseVersion(7);
  ASSERT_NE(cache.fnFind("ventas"), nullptr);
  EXPECT_EQ(cache.fnFind("ventas")->at(1).netdriveid, 2);
  ASSERT_NE(cache.fnFind("vacio"), nullptr) << "a group with no rows is known too";
  EXPECT_EQ(cache.fnFind("Ventas"), nullptr) << "names are compared exactly";

  cache.fnUseVersion(8);
  EXPECT_EQ(cache.fnFind("ventas"), nullptr);
  EXPECT_EQ(cache.fnFind("vacio"), nullptr);
}

TEST(GroupRowsCache, KeepingAGroupAgainReplacesItsRows) {
  GroupRowsCache cache;
  cache.fnUseVersion(1);
  cache.fnKeep("ventas", Rows(GroupRowsCache::kMaxRows - 1, "ventas"));
  cache.fnKeep("ventas", Rows(1, "ventas"));
  ASSERT_EQ(cache.fnFind("ventas")->size(), 1u);
  // With the replaced rows gone this makes 1 + (kMaxRows - 1), exactly the bound. Were the old
  // rows still counted, the cache would be emptied and ventas lost.
  cache.fnKeep("soporte", Rows(GroupRowsCache::kMaxRows - 1, "soporte"));
  EXPECT_NE(cache.fnFind("ventas"), nullptr) << "the replaced rows no longer count against the bound";
}

// Bounded in groups and in rows: what does not fit empties the cache first.
TEST(GroupRowsCache, WhatDoesNotFitEmptiesTheCacheFirst) {
  struct Case {
    const char* what;
    std::size_t groups_before;
    std::size_t rows_each;
    std::size_t rows_added;
  };
  // The first case uses groups without rows, so only the number of groups can overflow. The second
  // fills the bound with two halves, which takes an even kMaxRows, and adds one row. The third
  // fits only once the cache is empty.
  const Case cases[] = {
      {"one group too many", GroupRowsCache::kMaxGroups, 0, 0},
      {"one row too many", 2, GroupRowsCache::kMaxRows / 2, 1},
      {"a group as large as the bound", 1, 1, GroupRowsCache::kMaxRows},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    GroupRowsCache cache;
    cache.fnUseVersion(1);
    for (std::size_t i = 0; i < test.groups_before; ++i) {
      cache.fnKeep("g" + std::to_string(i), Rows(test.rows_each, "g"));
    }
    // Shows that the setup alone stayed within the bounds, so the loss of g0 below is due to the
    // new group.
    EXPECT_NE(cache.fnFind("g0"), nullptr);
    EXPECT_EQ(cache.fnKeep("nuevo", Rows(test.rows_added, "nuevo")).size(), test.rows_added);
    EXPECT_EQ(cache.fnFind("g0"), nullptr);
    ASSERT_NE(cache.fnFind("nuevo"), nullptr);
    EXPECT_EQ(cache.fnFind("nuevo")->size(), test.rows_added);
  }
  EXPECT_TRUE(GroupRowsCache::fnKeeps(GroupRowsCache::kMaxRows));
  EXPECT_FALSE(GroupRowsCache::fnKeeps(GroupRowsCache::kMaxRows + 1));
}

}  // namespace
}  // namespace tessary
