/*
 * Checks that values survive the trip through a URL: encoding is pinned byte by byte, decoding
 * must reverse it, and the request URL keeps its own separators while the values are encoded.
 */
#include "protocol/url_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tessary {
namespace {

TEST(UrlText, PercentEncodesAllButUnreservedBytes) {
  EXPECT_EQ(fnPercentEncode("Az09-._~"), "Az09-._~");
  EXPECT_EQ(fnPercentEncode("a b&c=d#e+f%/?"), "a%20b%26c%3Dd%23e%2Bf%25%2F%3F");
  // Encoding works on bytes, not characters, so the two UTF-8 bytes of one letter give two
  // escapes.
  EXPECT_EQ(fnPercentEncode("\xC3\xA9\x01\xFF"), "%C3%A9%01%FF");
  EXPECT_EQ(fnPercentEncode(""), "");
}

TEST(UrlText, DecodingUndoesEncoding) {
  const std::string value = "ana maria&tipo=1#x+y%\\\\srv\\k \xC3\xA9";
  // A plus in the value travels as %2B, so reading a bare "+" as a blank cannot alter it.
  EXPECT_EQ(fnDecodeUrlText(fnPercentEncode(value), /*plus_is_blank=*/true), value);
}

TEST(UrlText, RequestUrlEncodesValuesOnly) {
  EXPECT_EQ(fnRequestUrl("srv", 2560, "/getall.html"), "http://srv:2560/getall.html");
  // An empty value still sends its name and "=".
  EXPECT_EQ(fnRequestUrl("10.0.0.5", 8080, "/adddrive.html", {{"tipo", "0"}, {"ruta", "\\\\fs\\a b"}, {"ouserpass", ""}}),
            "http://10.0.0.5:8080/adddrive.html?tipo=0&ruta=%5C%5Cfs%5Ca%20b&ouserpass=");
}

}  // namespace
}  // namespace tessary
