#pragma once

#include <string>
#include <string_view>

namespace tessary {

// `value` made safe for a URL query: every byte except the unreserved ones (A-Z a-z 0-9 - . _ ~)
// becomes %XX with upper-case hex digits, so "&", "#", "+" and blanks cannot change the query.
std::string fnPercentEncode(std::string_view value);

}  // namespace tessary
