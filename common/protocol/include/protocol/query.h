#pragma once
// A request's query read back into key/value pairs. Pure text work, no I/O.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessary {

// The query's key/value pairs in the order they came.
class QueryParameters {
 public:
  QueryParameters() = default;
  explicit QueryParameters(std::vector<std::pair<std::string, std::string>> pairs) : pairs_(std::move(pairs)) {}

  // The value of the first pair whose key equals `key` without regard to ASCII case; empty text
  // when no pair has that key.
  const std::string& fnValue(std::string_view key) const;

  const std::vector<std::pair<std::string, std::string>>& Pairs() const { return pairs_; }

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

// Splits a query (the text after the first "?") at every "&"; each piece is decoded
// (fnDecodeUrlText, "+" a blank) and then split at its first "=" into key and value. A piece
// without "=" is dropped.
QueryParameters fnParseQuery(std::string_view query);

}  // namespace tessary
