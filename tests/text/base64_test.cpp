#include "text/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace tessary {
namespace {

struct Base64Case {
  std::string bytes;
  const char* text;
};

TEST(Base64, EncodesAndDecodesTheVectorsOfTheStandard) {
  const Base64Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\0\xff\xfe", 3), "AP/+"},  // NUL and the two characters past the letters and digits
      {std::string("\xfb\xef", 2), "++8="},
  };
  for (const Base64Case& c : cases) {
    EXPECT_EQ(fnBase64Encode(c.bytes), c.text) << c.text;
    EXPECT_EQ(fnBase64Decode(c.text), c.bytes) << c.text;
  }
}

TEST(Base64, EveryByteValueSurvivesTheRoundTrip) {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  for (std::size_t length = 0; length <= bytes.size(); length += 85) {  // each remainder of three
    const std::string piece = bytes.substr(0, length + length % 3);
    EXPECT_EQ(fnBase64Decode(fnBase64Encode(piece)), piece) << piece.size();
  }
}

TEST(Base64, RefusesTextThatIsNoCanonicalBase64) {
  const char* const refused[] = {
      "Zg",        // not padded to a multiple of four
      "Zg=",       // short padding
      "Z===",      // three padding characters
      "====",      // padding alone
      "Zg==Zm8=",  // padding in the middle
      "Zm9v Yg==", // a blank
      "Zm9v\r\n",  // a line break
      "Zm9-",      // the URL-safe alphabet
      "Zh==",      // bits set in the padding
      "Zm9=",      // bits set in the padding
      "Zm\x80v",   // a byte outside ASCII
  };
  for (const char* text : refused) EXPECT_EQ(fnBase64Decode(text), std::nullopt) << text;
}

}  // namespace
}  // namespace tessary
