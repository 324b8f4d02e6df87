#pragma once
// The body of the server's refusal of an administrative request that needs a ticket (status 401 or
// 403): one line a person can read in a browser, which also tells the console whom to sign in as.

#include <optional>
#include <string>
#include <string_view>

namespace tessary {

inline constexpr std::string_view kSignInRefusalPrefix = "Not allowed: sign in with an account in ";
// The longest group name the console takes from a refusal.
inline constexpr std::size_t kMaxSignInGroupLength = 256;

// "Not allowed: sign in with an account in <group>".
std::string fnSignInRefusalText(std::string_view group);

// The group a refusal's body names; nullopt when the body is no such refusal, the group is empty
// or longer than kMaxSignInGroupLength, or holds a control character.
std::optional<std::string> fnSignInGroupOf(std::string_view body);

}  // namespace tessary
