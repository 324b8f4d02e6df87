/*
 * Splits a URL query into decoded key and value pairs, kept in their order and with duplicates,
 * and looks values up by key.
 */
#include "protocol/query.h"

#include "protocol/url_text.h"
#include "text/text_rules.h"

namespace tessary {

// Gives the first match when a key is repeated. The reference points into this object, or for a
// missing key to a static empty string, so a missing key and an empty value look alike.
const std::string& QueryParameters::fnValue(std::string_view key) const {
  static const std::string kAbsent;
  for (const auto& [piece_key, value] : pairs_) {
    if (fnEqualsIgnoreAsciiCase(piece_key, key)) return value;
  }
  return kAbsent;
}

QueryParameters fnParseQuery(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (true) {
    const auto ampersand = query.find('&');
    // The split at "&" comes before decoding, so a "%26" inside a value stays part of that value.
    const std::string piece = fnDecodeUrlText(query.substr(0, ampersand), /*plus_is_blank=*/true);
    const auto equals = piece.find('=');
    // Only the first "=" divides: "a=b=c" gives "a" and "b=c". A piece without "=" is dropped.
    if (equals != std::string::npos) pairs.emplace_back(piece.substr(0, equals), piece.substr(equals + 1));
    if (ampersand == std::string_view::npos) break;
    query.remove_prefix(ampersand + 1);
  }
  return QueryParameters(std::move(pairs));
}

}  // namespace tessary
