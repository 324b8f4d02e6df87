/*
 * Cuts text into copied pieces in one pass from left to right.
 */
#include "text/split_string.h"

namespace tessary {

TArrayOfString fnSplitString(std::string_view delimiter, std::string_view text, int limit) {
  TArrayOfString pieces;
  if (text.empty() || limit < 0 || delimiter.empty()) return pieces;

  std::size_t pieceStart = 0;
  std::size_t position = 0;
  while (position + delimiter.size() <= text.size()) {
    if (text.compare(position, delimiter.size(), delimiter) != 0) {
      ++position;
      continue;
    }
    pieces.emplace_back(text.substr(pieceStart, position - pieceStart));
    if (limit > 0 && pieces.size() == static_cast<std::size_t>(limit)) return pieces;
    // Jumping past the whole match prevents overlaps: "aaa" split at "aa" gives "" and "a".
    position += delimiter.size();
    pieceStart = position;
  }
  // Reached only with fewer pieces than a positive limit, so this last one cannot exceed it. After
  // a closing delimiter it is empty.
  pieces.emplace_back(text.substr(pieceStart));
  return pieces;
}

}  // namespace tessary
