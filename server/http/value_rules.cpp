/*
 * Checks query values against the rule for their key and throws std::invalid_argument at the first
 * that breaks it, so the order of `keys` decides which fault is reported. Keys with a form of
 * their own are matched first; the others fall to a length limit and a test of their characters.
 */
#include "server/http/value_rules.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "protocol/record_text.h"
#include "protocol/wire.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

bool fniDigits(std::string_view value) {
  // std::all_of is true for an empty range, hence the separate test.
  return !value.empty() && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool fniPositiveDecimal(std::string_view value) {
  // Eighteen digits always fit a signed 64-bit integer. Leading zeros count towards them: "007"
  // passes, "000" does not.
  return fniDigits(value) && value.find_first_not_of('0') != std::string_view::npos && value.size() <= 18;
}

bool fniFlag(std::string_view value) { return value == "0" || value == "1"; }

// Records carry their fields trimmed, so blanks around the letter are no harm.
bool fniDriveLetter(std::string_view value) {
  // Only the test trims; the query's value keeps its blanks.
  const std::string_view letter = fnTrimView(value);
  return letter.size() == 1 && ((letter[0] >= 'A' && letter[0] <= 'Z') || (letter[0] >= 'a' && letter[0] <= 'z'));
}

[[noreturn]] void fnRefuse(std::string_view key, std::string_view rule) {
  throw std::invalid_argument("The value of " + std::string(key) + " " + std::string(rule));
}

}  // namespace

void fnCheckValues(const QueryParameters& query, std::span<const std::string_view> keys) {
  for (const std::string_view key : keys) {
    const std::string& value = query.fnValue(key);
    if (key == kKeyId) {
      if (!fniPositiveDecimal(value)) fnRefuse(key, "is not a positive decimal number");
    } else if (key == kKeyType || key == kKeyOwnAccount || key == kKeyEnabled || key == kKeyDeleted) {
      if (!fniFlag(value)) fnRefuse(key, "is neither 0 nor 1");
    } else if (key == kKeyLetter) {
      if (!fniDriveLetter(value)) fnRefuse(key, "is not one letter from A to Z");
    } else if (value.size() > kMaxValueLength) {
      fnRefuse(key, "is longer than " + std::to_string(kMaxValueLength) + " bytes");
    } else if (key != kKeyObject && !fniFitsInRecordField(value)) {
      // kKeyObject is exempt from this rule but not from the length limit above.
      fnRefuse(key, "holds a character a record cannot carry (\";\", \"|\" or a control character)");
    }
  }
}

}  // namespace tessary
