/*
 * Pins down the text of one audit line: the caller's address, the page, then each requested key
 * with its value. The first test varies a single value to check quoting, while the second checks
 * that a password is reduced to whether one was given. Both compare the whole line, so spacing and
 * key order count too.
 */
#include "server/http/change_audit.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "protocol/wire.h"

namespace tessary {
namespace {

TEST(ChangeAuditLine, QuotesValuesSoTheyCannotBreakOrForgeALine) {
  struct Case {
    std::string value;
    std::string shown;
  };
  // Control bytes, the double quote and the percent sign become % plus two hex digits, so CR LF
  // turns into %0D%0A. Backslashes, blanks and UTF-8 bytes stay as they are. The NUL case needs an
  // explicit length of 3, because a plain literal would end at the NUL.
  const Case cases[] = {
      {"", "\"\""},
      {"\\\\fs01\\ana", "\"\\\\fs01\\ana\""},
      {"grupo de ventas", "\"grupo de ventas\""},
      {"a;b|c'd", "\"a;b|c'd\""},
      {"\xC3\xB1" "and\xC3\xBA", "\"\xC3\xB1" "and\xC3\xBA\""},
      {"x\r\ny", "\"x%0D%0Ay\""},
      {std::string("a\0b", 3), "\"a%00b\""},
      {"\t\x1f\x7f", "\"%09%1F%7F\""},
      {"say \"hi\"", "\"say %22hi%22\""},
      {"100%", "\"100%25\""},
  };
  for (const Case& each : cases) {
    const QueryParameters query({{"obj", each.value}});
    constexpr std::string_view keys[] = {kKeyObject};
    EXPECT_EQ(fnChangeAuditLine("delobject.html", "192.0.2.7", keys, query),
              "Change by 192.0.2.7: delobject.html obj=" + each.shown);
  }
}

TEST(ChangeAuditLine, TellsOnlyWhetherAPasswordWasGiven) {
  constexpr std::string_view keys[] = {kKeyOwnUserName, kKeyOwnPassword, kKeyId};
  // The upper-case OUSERPASS still answers the key ouserpass, and id, absent from the query, is
  // shown as an empty value.
  EXPECT_EQ(fnChangeAuditLine("adddrive.html", "::1", keys,
                              QueryParameters({{"ousername", "svc"}, {"OUSERPASS", "secreto"}})),
            "Change by ::1: adddrive.html ousername=\"svc\" ouserpass=given id=\"\"");
  EXPECT_EQ(fnChangeAuditLine("adddrive.html", "::1", keys, QueryParameters({{"ouserpass", ""}, {"id", ""}})),
            "Change by ::1: adddrive.html ousername=\"\" ouserpass=none id=\"\"");
  EXPECT_EQ(fnChangeAuditLine("cleardb.html", "127.0.0.1", {}, QueryParameters()), "Change by 127.0.0.1: cleardb.html");
}

}  // namespace
}  // namespace tessary
