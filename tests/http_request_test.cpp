/*
 * Pins down how raw request text becomes the method, path and parameters that handlers see. Tables
 * of literal inputs go through fnParseQuery and fnParseRequest, and the decoded bytes are compared
 * exactly. The query tests cover value lookup and the stored pairs separately, since a lookup
 * shows just one of several equal keys. The request tests then check the normalised method and
 * path, and that the parameters come from the query part of the target.
 */
#include "server/http/http_request.h"

#include <gtest/gtest.h>

#include <string>

namespace tessary {
namespace {

// Expected once for each undecodable byte, so "%E2%82" gives two, but once for a whole lone
// surrogate escape such as "%uDE00".
const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

struct ValueCase {
  std::string query;
  std::string key;
  std::string expected;
};

TEST(HttpRequest, DecodesQueryValues) {
  // Decoding is a single pass: "%2541" becomes "%41" and is not decoded again, while in "%%41" the
  // first "%" stays and "%41" becomes "A". The pair %uD83D%uDE00 joins into one code point:
  // 0x10000 + (0x3D << 10) + 0x200 = U+1F600, four bytes in UTF-8.
  const ValueCase cases[] = {
      // Escapes, blanks and UTF-8.
      {"ruta=%5C%5Cfs01%5Cdatos", "ruta", "\\\\fs01\\datos"},
      {"username=juan+perez", "username", "juan perez"},
      {"username=jos%C3%A9", "username", "jos\xC3\xA9"},
      {"username=jos%c3%a9", "username", "jos\xC3\xA9"},
      {"username=jos\xC3\xA9", "username", "jos\xC3\xA9"},
      {"ruta=a%2Bb", "ruta", "a+b"},
      {"ruta=%2541", "ruta", "%41"},
      {"ruta=%20x%20", "ruta", " x "},
      // UTF-16 code units, paired surrogates, lone ones.
      {"username=%u00e9t%u00C9", "username", "\xC3\xA9t\xC3\x89"},
      {"username=%U20AC", "username", "\xE2\x82\xAC"},
      {"username=%uD83D%uDE00", "username", "\xF0\x9F\x98\x80"},
      {"username=%uD83Dx", "username", kReplacement + "x"},
      {"username=%uDE00", "username", kReplacement},
      {"username=%uD83D%u0041", "username", kReplacement + "A"},
      {"username=%uD83D", "username", kReplacement},
      // Bytes that are not UTF-8.
      {"username=%E9t%E9", "username", kReplacement + "t" + kReplacement},
      {"username=%C0%AF", "username", kReplacement + kReplacement},
      {"username=%E2%82", "username", kReplacement + kReplacement},
      {"username=\xFF", "username", kReplacement},
      // Broken escapes stay as they were written.
      {"ruta=%", "ruta", "%"},
      {"ruta=50%", "ruta", "50%"},
      {"ruta=%4", "ruta", "%4"},
      {"ruta=%G1", "ruta", "%G1"},
      {"ruta=%u12", "ruta", "%u12"},
      {"ruta=%u12G4", "ruta", "%u12G4"},
      {"ruta=%%41", "ruta", "%A"},
      // Splitting: at every "&" before decoding, at the first "=" after.
      {"ruta=x%26y", "ruta", "x&y"},
      {"ruta=a=b=c", "ruta", "a=b=c"},
      {"a%3Db=c", "a", "b=c"},
      {"ruta=1?2", "ruta", "1?2"},
      // Keys without regard to case; the first piece with a key wins, even when empty.
      {"TiPo=1&tipo=2", "tipo", "1"},
      {"tipo=1", "TIPO", "1"},
      {"tipo=&tipo=2", "tipo", ""},
      {"x=1&&tipo=3&", "tipo", "3"},
      // Pieces without "=" are dropped; absent keys read as empty text.
      {"tipo&tipo=4", "tipo", "4"},
      {"tipo", "tipo", ""},
      {"", "tipo", ""},
      {"=v", "", "v"},
      {"id=+7+", "id", " 7 "},
  };
  for (const ValueCase& c : cases) {
    // All cases share one expectation line, so the trace is what tells which of them failed.
    SCOPED_TRACE("query: " + c.query + ", key: " + c.key);
    EXPECT_EQ(fnParseQuery(c.query).fnValue(c.key), c.expected);
  }
}

TEST(HttpRequest, KeepsPairsInOrderAndDropsPiecesWithoutEquals) {
  const QueryParameters parameters = fnParseQuery("b=2&flag&a=1&b=3");
  // Both "b" pairs must survive in the order sent; fnValue("b") would show the first alone.
  const std::vector<std::pair<std::string, std::string>> expected = {{"b", "2"}, {"a", "1"}, {"b", "3"}};
  EXPECT_EQ(parameters.Pairs(), expected);
}

struct RequestCase {
  std::string method;
  std::string target;
  std::string expected_method;
  std::string expected_path;
};

TEST(HttpRequest, NormalisesMethodAndPath) {
  // Lower-casing has to act on the decoded path: "%42" is "B" and must come out as "b". Blanks
  // around the method are trimmed, but those decoded into the path are kept.
  const RequestCase cases[] = {
      {"GET", "/getall.html", "get", "/getall.html"},
      {" Get\t", "/GetAll.HTML", "get", "/getall.html"},
      {"POST", "/adddrive.html?tipo=0", "post", "/adddrive.html"},
      {"head", "/", "head", "/"},
      {"GET", "/drive%42yUser.html?username=X", "get", "/drivebyuser.html"},
      {"GET", "/a+b", "get", "/a+b"},  // "+" is a blank only in the query
      {"GET", "%20/getall.html%20", "get", " /getall.html "},
      {"GET", "/%C3%89t%u00C9", "get", "/\xC3\x89t\xC3\x89"},  // only A to Z change case
      {"GET", "/x?", "get", "/x"},
      {"GET", "", "get", ""},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE("request: " + c.method + " " + c.target);
    const HttpRequest request = fnParseRequest(c.method, c.target);
    EXPECT_EQ(request.method, c.expected_method);
    EXPECT_EQ(request.path, c.expected_path);
  }
}

TEST(HttpRequest, TakesParametersFromAfterTheFirstQuestionMark) {
  // The second "?" belongs to the value of "Ruta", which is then looked up in lower case.
  const HttpRequest request = fnParseRequest("GET", "/adddrive.html?Ruta=%5C%5Cs%5Cx?y&letra=K");
  EXPECT_EQ(request.parameters.fnValue("ruta"), "\\\\s\\x?y");
  EXPECT_EQ(request.parameters.fnValue("letra"), "K");
  // A target without "?" yields no pairs at all, not one empty pair.
  EXPECT_TRUE(fnParseRequest("GET", "/getall.html").parameters.Pairs().empty());
}

}  // namespace
}  // namespace tessary
