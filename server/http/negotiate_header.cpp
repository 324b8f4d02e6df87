/*
 * Splits an Authorization value into the Negotiate scheme and its token without copying or
 * decoding: the returned view points into the caller's text, which must outlive it. The length is
 * tested before the characters, so an oversized token is not scanned.
 */
#include "server/http/negotiate_header.h"

#include "text/text_rules.h"

namespace tessary {
namespace {

constexpr std::string_view kScheme = "Negotiate";

bool fniBlank(char c) { return c == ' ' || c == '\t'; }

// The characters of a base64 token (RFC 7235's token68 narrowed to the base64 alphabet).
bool fniTokenCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
         c == '=';
}

}  // namespace

NegotiateCredentials fnNegotiateCredentialsOf(std::string_view authorization) {
  std::string_view text = fnTrimView(authorization);
  // The scheme must end the text or be followed by a blank, so "Negotiate2 abc" yields kNone, as
  // another scheme does, not kMalformed.
  const bool scheme_alone = text.size() == kScheme.size();
  const bool scheme_then_blank = text.size() > kScheme.size() && fniBlank(text[kScheme.size()]);
  if (!(scheme_alone || scheme_then_blank) || !fnEqualsIgnoreAsciiCase(text.substr(0, kScheme.size()), kScheme)) {
    return {};
  }
  const std::string_view token = fnTrimView(text.substr(kScheme.size()));
  if (token.empty()) return {NegotiateOffer::kMalformed, {}};
  if (token.size() > kMaxNegotiateTokenLength) return {NegotiateOffer::kTooLong, {}};
  for (const char c : token) {
    if (!fniTokenCharacter(c)) return {NegotiateOffer::kMalformed, {}};
  }
  return {NegotiateOffer::kToken, token};
}

}  // namespace tessary
