#pragma once
// The tokens a client sends in "Authorization: Negotiate <token>", made with the client side of
// GSS-API as libcurl makes them, for tests and benchmarks of the server's ticket check.

#include <string>

namespace tessary::test {

// A fresh SPNEGO token for the service HTTP@`host`, in base64, from the credential cache that
// KRB5CCNAME names. Each call makes a new authenticator, so no two tokens are alike. Throws
// std::runtime_error when the library makes none (no ticket, no such service in the realm).
std::string fnNegotiateToken(const std::string& host);

}  // namespace tessary::test
