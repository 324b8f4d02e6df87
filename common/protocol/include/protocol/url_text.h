#pragma once
// Text in request URLs: what the client and the console encode and the server decodes.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace tessary {

// `value` made safe for a URL query: every byte except the unreserved ones (A-Z a-z 0-9 - . _ ~)
// becomes %XX with upper-case hex digits, so "&", "#", "+" and blanks cannot change the query.
std::string fnPercentEncode(std::string_view value);

// Decodes the escapes of one piece of a request target:
//   "%XX"     one byte (two hexadecimal digits);
//   "%uXXXX"  one UTF-16 code unit ("u" in either case), written as UTF-8; a high surrogate directly followed by a low
//             one ("%uD83D%uDE00") makes one character;
//   "+"       a blank, only when `plus_is_blank` (query pieces, not paths).
// The bytes are then read as UTF-8: every byte sequence that is not valid UTF-8, and every lone
// surrogate, becomes U+FFFD. A "%" that does not start a complete escape ("%", "%4", "%G1", "%u12")
// stays as the literal text it is.
std::string fnDecodeUrlText(std::string_view text, bool plus_is_blank);

// "http://<host>:<port><path>?<key>=<value>&...": each value percent-encoded (UTF-8 expected), the
// keys as given (they are the protocol's own). No "?" without pairs.
std::string fnRequestUrl(std::string_view host, std::uint16_t port, std::string_view path,
                         std::initializer_list<std::pair<std::string_view, std::string_view>> query = {});

}  // namespace tessary
