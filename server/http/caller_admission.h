#pragma once
// Whether a request's caller may be served, and who it is: by address, or by the Kerberos ticket it
// sends as "Authorization: Negotiate <token>" (RFC 4559), as the handler context's sign-in rules
// say. A ticket is verified within the one request (no exchange spans two). Every refusal is logged
// once, "HTTP request refused: <status> <path> (<address>)" and, where there is more to tell,
// ": <why>" with the principal when known; never a token.

#include <string>
#include <string_view>

#include "server/http/http_answer.h"
#include "server/http/http_handler.h"
#include "server/http/http_request.h"

namespace tessary {

struct CallerAdmission {
  bool admitted = false;
  std::string principal;         // the client as its ticket names it ("ana@EXAMPLE.ORG"); empty: by address
  std::string www_authenticate;  // for the answer when admitted: "Negotiate <token>" with the reply token
  HttpAnswer refusal;            // the answer when not admitted
};

// An administrative endpoint at `path`. An address the allow list names is admitted as it is. Other
// addresses: with AdminAuth::kAddress status 403 and an empty body; with AdminAuth::kNegotiate a
// request without a usable ticket (none, malformed, too long, bad, expired, replayed) gets status
// 401 with "WWW-Authenticate: Negotiate", a ticket of a member of admin_group (its user's groups as
// the directory lists them for logons) is admitted, any other ticket gets 403. Both refusals carry
// fnSignInRefusalText of the group as a text/plain body, for the console to tell whom to sign in as. A directory
// that cannot list the groups gives status 500 and an empty body.
CallerAdmission fnAdmitAdministrator(const HttpRequest& request, std::string_view path,
                                     const HandlerContext& context);

// A logon endpoint at `path` acting for the user `user_name`. With LogonAuth::kNone everyone is
// admitted. With LogonAuth::kNegotiate: an address the allow list names is admitted; a request
// without a usable ticket gets 401 with "WWW-Authenticate: Negotiate" and an empty body (the bare
// challenge that opens every exchange is not logged); a ticket whose user is `user_name` (compared
// without regard to ASCII case, the ticket's realm left out), or of an administrator as
// fnAdmitAdministrator admits one, is admitted; any other gets 403 with an empty body, whether
// `user_name` exists or not.
CallerAdmission fnAdmitUser(const HttpRequest& request, std::string_view path, std::string_view user_name,
                            const HandlerContext& context);

// The user part of a principal: "ana" of "ana@EXAMPLE.ORG" (up to its last '@'), the whole text
// when it has none.
std::string_view fnPrincipalUser(std::string_view principal);

}  // namespace tessary
