#pragma once
// What the changing endpoints accept as values. A value that no client can use (a letter that is no
// drive letter, a flag that is neither 0 nor 1, an id that names no row, a value too long for any
// name or path Windows takes) is refused before anything is stored, as is a text value the record
// format cannot carry: it would come back out of getall and drivebyuser as other fields or records.

#include <cstddef>
#include <span>
#include <string_view>

#include "protocol/query.h"

namespace tessary {

// The longest value any key takes, in bytes: beyond Windows' longest UNC path in its usual form
// (260), account name (256) and password (256), with room for UTF-8.
inline constexpr std::size_t kMaxValueLength = 1024;

// Checks the values of `keys` in `query` (a key that is absent counts as an empty value): "id" a
// positive decimal; "tipo", "ouser", "enabled", "deleted" 0 or 1; "letra" one letter A to Z in either
// case once trimmed; "obj" at most kMaxValueLength bytes; every other key that as well, and free of ";", "|" and
// control characters. Throws std::invalid_argument naming the key and the rule.
void fnCheckValues(const QueryParameters& query, std::span<const std::string_view> keys);

}  // namespace tessary
