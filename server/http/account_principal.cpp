/*
 * Splits an account name at its first backslash and swaps the halves around an '@'. Looking for a
 * second backslash in the user half is enough, since the domain half ends at the first.
 */
#include "server/http/account_principal.h"

namespace tessary {

std::optional<std::string> fnPrincipalFromAccountName(std::string_view account) {
  const std::size_t separator = account.find('\\');
  if (separator == std::string_view::npos) {
    if (account.empty()) return std::nullopt;
    return std::string(account);
  }
  const std::string_view domain = account.substr(0, separator);
  const std::string_view user = account.substr(separator + 1);
  if (domain.empty() || user.empty() || user.find('\\') != std::string_view::npos) return std::nullopt;
  return std::string(user) + "@" + std::string(domain);
}

}  // namespace tessary
