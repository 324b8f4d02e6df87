#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessary {

using TArrayOfString = std::vector<std::string>;

// Splits `text` at every occurrence of `delimiter` (non-empty; matches never overlap). Pieces may be
// empty: "A|B|" gives "A", "B" and "", and the delimiter alone gives two empty pieces. With a limit
// above 0, splitting stops once that many pieces are taken and the rest of the text is dropped.
// An empty text, an empty delimiter or a negative limit gives no pieces.
TArrayOfString fnSplitString(std::string_view delimiter, std::string_view text, int limit);

}  // namespace tessary
