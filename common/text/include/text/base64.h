#pragma once
// Base64 of RFC 4648 (the standard alphabet, '=' padding, no line breaks), as HTTP authentication
// headers carry binary tokens.

#include <optional>
#include <string>
#include <string_view>

namespace tessary {

std::string fnBase64Encode(std::string_view bytes);

// The bytes `text` encodes; nullopt when it is no canonical base64: a character outside the
// alphabet, blanks or line breaks, a length that is no multiple of four, padding anywhere but at
// the end, or bits set in the padding.
std::optional<std::string> fnBase64Decode(std::string_view text);

}  // namespace tessary
