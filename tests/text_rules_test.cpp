/*
 * Checks trimming and the ASCII-only case helpers on short literals, including bytes above 127,
 * which must come through unchanged.
 */
#include "common/text_rules.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

TEST(TextRules, TrimRemovesEveryCodeUpTo32AtBothEnds) {
  EXPECT_EQ(fnTrim(std::string("\x01\t \r\n a b \x1f\x20", 12)), "a b");
  EXPECT_EQ(fnTrim("   "), "");
  EXPECT_EQ(fnTrim(""), "");
  EXPECT_EQ(fnTrim("\xC3\xA9"), "\xC3\xA9");  // bytes above 127 are kept
}

TEST(TextRules, CaseChangesTouchAsciiLettersOnly) {
  // Only k and z change here; the two bytes of the accented letter between them stay as they are.
  EXPECT_EQ(fnLowerAscii("Domain Users\xC3\x89"), "domain users\xC3\x89");
  EXPECT_EQ(fnUpperAscii("k:\xC3\xA9z"), "K:\xC3\xA9Z");
  EXPECT_TRUE(fnEqualsIgnoreAsciiCase("SQLData01", "sqldata01"));
  EXPECT_FALSE(fnEqualsIgnoreAsciiCase("abc", "abcd"));
}

}  // namespace
}  // namespace tessary
