#pragma once
// Verifies the Kerberos tickets clients send as "Authorization: Negotiate <token>" (RFC 4559), one
// request at a time: no exchange spans two requests. Linux: GSS-API with the server's keytab
// (negotiate_acceptor_posix.cpp); Windows: SSPI with the service's own account
// (negotiate_acceptor_win32.cpp).

#include <memory>
#include <string>
#include <string_view>

namespace tessary {

struct NegotiateVerdict {
  bool accepted = false;
  std::string principal;    // the client, as "ana@EXAMPLE.ORG", when accepted
  std::string reply_token;  // base64, for the answer's "WWW-Authenticate: Negotiate <token>"; may be empty
  std::string reason;       // why it was refused, for the log; never holds token or key bytes
};

class NegotiateAcceptor {
 public:
  virtual ~NegotiateAcceptor() = default;
  // `token` is the base64 text after "Negotiate ". Thread-safe. A bad, expired or replayed token is
  // refused with a reason; never throws for the token's sake.
  virtual NegotiateVerdict fnVerify(std::string_view token) = 0;
};

// Linux: `keytab` names the keytab file (empty: the Kerberos library's default); every principal in it
// is accepted, since clients may name the server by an alias. Windows: `keytab` is ignored; the
// service's account accepts. Throws std::runtime_error when the server's credentials cannot be had.
std::unique_ptr<NegotiateAcceptor> fnMakeNegotiateAcceptor(const std::string& keytab);

}  // namespace tessary
