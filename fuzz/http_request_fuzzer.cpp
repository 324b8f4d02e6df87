// Request decoding as the server meets it: the bytes of a connection through the HTTP parser with
// the server's limits, then the method and target through fnParseRequest and the query decoding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include "fuzz_check.h"
#include "protocol/url_text.h"
#include "server/http/http_request.h"
#include "text/text_rules.h"

namespace {

bool IsUtf8(const std::string& text) { return tessary::fnReplaceInvalidUtf8(text, "\xEF\xBF\xBD") == text; }

// What every decoded request holds: a lower-case path and UTF-8 text, and values that travel
// through the clients' encoding unchanged.
void CheckDecoded(std::string_view method, std::string_view target) {
  const tessary::HttpRequest request = tessary::fnParseRequest(method, target);
  TESSARY_FUZZ_CHECK(request.method == tessary::fnLowerAscii(request.method));
  TESSARY_FUZZ_CHECK(request.path == tessary::fnLowerAscii(request.path));
  TESSARY_FUZZ_CHECK(IsUtf8(request.path));
  for (const auto& [key, value] : request.parameters.Pairs()) {
    TESSARY_FUZZ_CHECK(IsUtf8(key) && IsUtf8(value));
    TESSARY_FUZZ_CHECK(tessary::fnDecodeUrlText(tessary::fnPercentEncode(value), true) == value);
    TESSARY_FUZZ_CHECK(&request.parameters.fnValue(key) != nullptr);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The decoding alone, on a target the parser would refuse too: method up to the first blank.
  const std::size_t blank = bytes.find(' ');
  if (blank != std::string_view::npos) CheckDecoded(bytes.substr(0, blank), bytes.substr(blank + 1));

  // The whole way in, as the listener reads a request.
  namespace http = boost::beast::http;
  http::request_parser<http::string_body> parser;
  parser.header_limit(64 * 1024);
  parser.body_limit(64 * 1024);
  boost::beast::error_code error;
  parser.put(boost::asio::buffer(bytes.data(), bytes.size()), error);
  if (!error && parser.is_header_done()) {
    const auto& message = parser.get();
    CheckDecoded(std::string_view(message.method_string().data(), message.method_string().size()),
                 std::string_view(message.target().data(), message.target().size()));
  }
  return 0;
}
