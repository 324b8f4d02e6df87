// HTTP GET through WinInet with and without `negotiate`, against tessary_negotiate_realm's server
// (wine_negotiate_test.sh), whose address TESSARY_NEGOTIATE_URL gives. The server asks every request
// to sign in; what each request sent it records itself, and the script checks that record.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "system/http_get.h"

namespace tessary {
namespace {

using namespace std::chrono_literals;

std::string fnUrl(const char* path) {
  const char* base = std::getenv("TESSARY_NEGOTIATE_URL");
  if (base == nullptr) throw std::runtime_error("TESSARY_NEGOTIATE_URL is not set");
  return std::string(base) + path;
}

HttpGetResult fnGet(const char* path, bool negotiate) {
  HttpGetOptions options{"TessaryTest", 5s, 20s};
  options.negotiate = negotiate;
  return fnHttpGet(fnUrl(path), options);
}

// Windows' WinInet signs in with one token. Wine's asks SSPI for a DCE-style exchange
// (ISC_REQ_USE_DCE_STYLE), which takes a third leg: the server finds ana's ticket good and still
// refuses it, as it refuses every exchange that does not end in one request. That the token was
// sent only here, the script checks on the server's side.
TEST(HttpGetNegotiateOnWinInet, AnswersTheServersAskWithTheUsersTicket) {
  const HttpGetResult result = fnGet("/negotiate/signed-in", true);
  EXPECT_EQ(result.outcome, HttpGetResult::Outcome::kAnswered) << result.error;
  if (result.status == 200u) {
    EXPECT_EQ(result.body, "ana@TEST.EXAMPLE");
  } else {
    EXPECT_EQ(result.status, 401u);
    EXPECT_EQ(result.body.rfind("refused: the token needs another round trip", 0), 0u) << result.body;
  }
}

TEST(HttpGetNegotiateOnWinInet, SendsNoCredentialsWithoutNegotiate) {
  const HttpGetResult result = fnGet("/plain/not-signed-in", false);
  EXPECT_EQ(result.outcome, HttpGetResult::Outcome::kAnswered) << result.error;
  EXPECT_EQ(result.status, 401u);
  EXPECT_EQ(result.body, "sign in");
}

// Run with KRB5CCNAME naming a credential cache that does not exist: the user has no ticket.
TEST(HttpGetNegotiateWithoutTicket, EndsWithTheServersRefusal) {
  const HttpGetResult result = fnGet("/negotiate/no-ticket", true);
  EXPECT_EQ(result.outcome, HttpGetResult::Outcome::kAnswered) << result.error;
  EXPECT_EQ(result.status, 401u);
  EXPECT_EQ(result.body, "sign in");
}

}  // namespace
}  // namespace tessary
