/*
 * Checks the text helpers on literal strings: trimming, ASCII-only case changes and comparison,
 * and the replacement of bytes that are not well-formed UTF-8.
 */
#include "text/text_rules.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

TEST(TextRules, TrimRemovesEveryCodeUpTo32AtBothEnds) {
  // The explicit length of 12 counts every byte of the literal; the blank between a and b is
  // inside the text and stays.
  EXPECT_EQ(fnTrim(std::string("\x01\t \r\n a b \x1f\x20", 12)), "a b");
  EXPECT_EQ(fnTrim("   "), "");
  EXPECT_EQ(fnTrim(""), "");
  EXPECT_EQ(fnTrim("\xC3\xA9"), "\xC3\xA9");  // bytes above 127 are kept
}

TEST(TextRules, CaseChangesTouchAsciiLettersOnly) {
  EXPECT_EQ(fnLowerAscii("Domain Users\xC3\x89"), "domain users\xC3\x89");
  EXPECT_EQ(fnUpperAscii("k:\xC3\xA9z"), "K:\xC3\xA9Z");
  EXPECT_TRUE(fnEqualsIgnoreAsciiCase("SQLData01", "sqldata01"));
  // A common prefix is not enough: the lengths must match too.
  EXPECT_FALSE(fnEqualsIgnoreAsciiCase("abc", "abcd"));
}

TEST(TextRules, ReplaceInvalidUtf8KeepsWellFormedSequencesOnly) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\xE9t\xE9", "?t?"},                      // a lone Latin-1 byte
      {"\xC0\xAF", "??"},                        // overlong "/"
      {"\xED\xA0\x80", "???"},                  // a surrogate
      {"\xF4\x90\x80\x80", "????"},            // beyond U+10FFFF
      {"\xE2\x82", "??"},                        // cut short at the end
      {"\xE2\x82x", "??x"},                      // cut short before an ASCII letter
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fnReplaceInvalidUtf8(c.text, "?"), c.expected) << c.text;
  }
  // The replacement may be longer than the byte it stands in for: one byte becomes the three of
  // U+FFFD.
  EXPECT_EQ(fnReplaceInvalidUtf8("\xFF", "\xEF\xBF\xBD"), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace tessary
