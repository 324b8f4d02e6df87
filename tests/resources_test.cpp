#include "common/resources.h"

#include <gtest/gtest.h>

#include <string>

namespace tessary {
namespace {

TEST(Resources, TextComesBackLineByLineEndedByCrLf) {
  EXPECT_EQ(fnLoadResourceText("TESTLINES"), "first line\r\nsecond line\r\nthird\r\n");
  EXPECT_EQ(fnLoadResourceText("testlines"), fnLoadResourceText("TESTLINES"));
}

TEST(Resources, MissingResourceGivesEmptyText) {
  EXPECT_EQ(fnLoadResourceText("NOSUCHRESOURCE"), "");
  // A resource of another type is not raw data.
  EXPECT_EQ(fnLoadResourceText("TESTBIN"), "");
}

TEST(Resources, BytesAreKeptExactly) {
  const auto bytes = fnFindResource("TESTBIN", "DATABIN");
  ASSERT_TRUE(bytes.has_value());
  const std::string text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  EXPECT_EQ(text, "first line\r\nsecond line\nthird");
  EXPECT_FALSE(fnFindResource("TESTBIN", "RCDATA").has_value());
}

}  // namespace
}  // namespace tessary
