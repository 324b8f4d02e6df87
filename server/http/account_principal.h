#pragma once
// The signed-in client's name as Windows' SSPI gives it, in the "user@REALM" form the server logs
// and compares. Kerberos' own form ("ana@EXAMPLE.ORG") stays as it is. The down-level account name
// ("EXAMPLE\ana") becomes "ana@EXAMPLE": the domain's NetBIOS name stands in for the realm, so the
// user part, which the server compares, is exact, and the domain part names the same domain.

#include <optional>
#include <string>
#include <string_view>

namespace tessary {

// nullopt when `account` names no user: empty, an empty user or domain part, or more than one "\".
std::optional<std::string> fnPrincipalFromAccountName(std::string_view account);

}  // namespace tessary
