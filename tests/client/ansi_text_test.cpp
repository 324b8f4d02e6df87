#include "client/ansi_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary {
namespace {

TEST(AnsiText, KeepsWellFormedTextAndMarksInvalidBytes) {
  struct Case {
    std::string utf8;
    std::string expected;
  } const cases[] = {
      {"\\\\files\\caf\xC3\xA9", "\\\\files\\caf\xC3\xA9"},
      {"\xE2\x82\xAC \xF0\x9F\x93\x81", "\xE2\x82\xAC \xF0\x9F\x93\x81"},  // three and four bytes
      {"caf\xC3", "caf?"},                                                  // cut short at the end
      {"\xC0\xAF", "??"},                                                   // overlong
      {"\xED\xA0\x80", "???"},                                              // a surrogate
      {"\xF4\x90\x80\x80", "????"},                                         // above U+10FFFF
      {"a\xFFz", "a?z"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(fnUtf8ToAnsi(c.utf8), c.expected) << c.utf8;
}

// The client reads the body in pieces of 1024 bytes; a character whose bytes fall on both sides of
// a piece boundary is only right when the pieces are decoded as one whole.
TEST(AnsiText, CharacterStraddlingTwoReadsIsDecodedWhole) {
  const std::string path = "\\\\files\\" + std::string(1023 - 8, 'x') + "\xC3\xA9" + "t";
  const std::string body = path;
  std::vector<std::string> reads;
  for (std::size_t offset = 0; offset < body.size(); offset += 1024) reads.push_back(body.substr(offset, 1024));
  ASSERT_EQ(reads.size(), 2u);
  ASSERT_EQ(reads[0].back(), '\xC3');  // the first byte of the "é" ends the first read

  std::string collected;
  for (const std::string& read : reads) collected += read;
  EXPECT_EQ(fnUtf8ToAnsi(collected), path);
  EXPECT_NE(fnUtf8ToAnsi(reads[0]) + fnUtf8ToAnsi(reads[1]), path);
}

TEST(AnsiText, AnsiToUtf8KeepsLinuxText) {
  EXPECT_EQ(fnAnsiToUtf8("jos\xC3\xA9"), "jos\xC3\xA9");
}

}  // namespace
}  // namespace tessary
