#include "text/split_string.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

struct SplitCase {
  const char* delimiter;
  const char* text;
  int limit;
  TArrayOfString pieces;
};

TEST(SplitString, FollowsTheDelimiterAndTheLimit) {
  const SplitCase cases[] = {
      {"|", "A|B|", 0, {"A", "B", ""}},          // a trailing delimiter gives an empty last piece
      {"|", "|", 0, {"", ""}},                   // the delimiter alone gives two empty pieces
      {"|", "A||B", 0, {"A", "", "B"}},          // empty pieces in the middle are kept
      {"|", "A", 0, {"A"}},                      // no delimiter: the whole text
      {"|", "", 0, {}},                          // empty text: no pieces
      {"|", "A|B", -1, {}},                      // negative limit: no pieces
      {"", "A|B", 0, {}},                        // empty delimiter: no pieces
      {"|", "A|B|C|D", 2, {"A", "B"}},           // the limit drops the rest of the text
      {"|", "A|B", 3, {"A", "B"}},               // a limit not reached changes nothing
      {"|", "A|B", 1, {"A"}},                    //
      {"ab", "xabyabz", 0, {"x", "y", "z"}},     // a delimiter of several characters
      {"aa", "aaa", 0, {"", "a"}},               // matches never overlap
      {"abc", "ab", 0, {"ab"}},                  // a delimiter longer than the text
      {";", "1;0;u;;K;\\\\s\\p", 0, {"1", "0", "u", "", "K", "\\\\s\\p"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(fnSplitString(c.delimiter, c.text, c.limit), c.pieces)
        << "delimiter \"" << c.delimiter << "\", text \"" << c.text << "\", limit " << c.limit;
  }
}

}  // namespace
}  // namespace tessary
