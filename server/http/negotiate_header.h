#pragma once
// What a request's Authorization header offers for HTTP Negotiate (RFC 4559): the token, checked for
// its form and size before anything decodes it.

#include <cstddef>
#include <string_view>

namespace tessary {

// The longest token taken, in base64 characters: 36,000 bytes of ticket, room for a user in a few
// thousand groups, and well inside the listener's header limit.
inline constexpr std::size_t kMaxNegotiateTokenLength = 48000;

enum class NegotiateOffer {
  kNone,         // no Authorization header, or another scheme (Basic, NTLM, ...)
  kToken,        // "Negotiate <token>" with a token of base64 characters within the bound
  kTooLong,      // a token beyond kMaxNegotiateTokenLength, refused unread
  kMalformed,    // "Negotiate" without a token, or with characters no base64 token holds
};

struct NegotiateCredentials {
  NegotiateOffer offer = NegotiateOffer::kNone;
  std::string_view token;  // within the header's text; set for kToken only
};

// Reads `authorization`, the header's value. The scheme's name is matched without regard to case;
// blanks around the token are dropped.
NegotiateCredentials fnNegotiateCredentialsOf(std::string_view authorization);

}  // namespace tessary
