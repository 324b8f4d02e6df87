/*
 * Checks with one table how the value of an Authorization header is sorted into no offer, a token,
 * too long or malformed. Every header goes through fnNegotiateCredentialsOf, and both the offer
 * and the token are compared, so a refused header must also leave the token empty.
 */
#include "server/http/negotiate_header.h"

#include <gtest/gtest.h>

#include <string>

namespace tessary {
namespace {

struct HeaderCase {
  std::string header;
  NegotiateOffer offer;
  std::string token;  // for kToken
};

TEST(NegotiateHeader, FindsTheTokenAndRefusesWhatNoTicketLooksLike) {
  // A token of exactly the limit is taken and one character more is too long; the two cases built
  // from this string fix both sides of the limit.
  const std::string longest(kMaxNegotiateTokenLength, 'A');
  const HeaderCase cases[] = {
      {"", NegotiateOffer::kNone, ""},
      {"   ", NegotiateOffer::kNone, ""},
      {"Basic YW5hOnNlY3JldA==", NegotiateOffer::kNone, ""},
      {"NTLM TlRMTVNTUAABAAAA", NegotiateOffer::kNone, ""},
      {"NegotiateYIIC", NegotiateOffer::kNone, ""},  // another scheme's name, not Negotiate and a token
      {"Negotiate YIICmgYGKwYBBQUCoII=", NegotiateOffer::kToken, "YIICmgYGKwYBBQUCoII="},
      {"negotiate YIIC", NegotiateOffer::kToken, "YIIC"},  // the scheme's name in any case
      {"NEGOTIATE\tYIIC", NegotiateOffer::kToken, "YIIC"},
      {"  Negotiate   YIIC+/9=  ", NegotiateOffer::kToken, "YIIC+/9="},
      {"Negotiate " + longest, NegotiateOffer::kToken, longest},
      {"Negotiate " + longest + "A", NegotiateOffer::kTooLong, ""},
      {"Negotiate " + std::string(1 << 20, '!'), NegotiateOffer::kTooLong, ""},  // the size before the form
      {"Negotiate", NegotiateOffer::kMalformed, ""},
      {"Negotiate    ", NegotiateOffer::kMalformed, ""},
      {"Negotiate YIIC YIIC", NegotiateOffer::kMalformed, ""},
      {"Negotiate YIIC, Negotiate YIIC", NegotiateOffer::kMalformed, ""},  // two headers, as the listener joins them
      {"Negotiate YII-C_", NegotiateOffer::kMalformed, ""},
      {"Negotiate YIIC\r\nX-Forged: 1", NegotiateOffer::kMalformed, ""},
      {std::string("Negotiate YI\0C", 14), NegotiateOffer::kMalformed, ""},
  };
  for (const HeaderCase& c : cases) {
    const NegotiateCredentials credentials = fnNegotiateCredentialsOf(c.header);
    // One header holds more than a million characters (1 << 20), so a failure message shows only
    // the first 40.
    const std::string shown = c.header.substr(0, 40);
    EXPECT_EQ(credentials.offer, c.offer) << shown;
    EXPECT_EQ(credentials.token, c.token) << shown;
  }
}

}  // namespace
}  // namespace tessary
