/*
 * Writes the refusal line and reads the group back out of it, both through the same prefix, which
 * must match exactly at the start of the body.
 */
#include "protocol/sign_in_refusal.h"

#include "text/text_rules.h"

namespace tessary {

std::string fnSignInRefusalText(std::string_view group) { return std::string(kSignInRefusalPrefix).append(group); }

std::optional<std::string> fnSignInGroupOf(std::string_view body) {
  if (!body.starts_with(kSignInRefusalPrefix)) return std::nullopt;
  // Trimmed before the checks, so a group of blanks counts as empty and surrounding blanks do not
  // count toward the length.
  const std::string_view group = fnTrimView(body.substr(kSignInRefusalPrefix.size()));
  if (group.empty() || group.size() > kMaxSignInGroupLength) return std::nullopt;
  for (const char c : group) {
    // Through the cast, bytes above 127 pass, so a group name in UTF-8 is not taken for control
    // characters.
    if (static_cast<unsigned char>(c) < 32 || c == '\x7f') return std::nullopt;
  }
  return std::string(group);
}

}  // namespace tessary
