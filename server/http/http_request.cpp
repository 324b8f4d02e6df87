/*
 * Splits a request target at its first '?' into a path normalised for endpoint matching and parsed
 * parameters.
 */
#include "server/http/http_request.h"

#include "protocol/url_text.h"
#include "text/text_rules.h"

namespace tessary {

HttpRequest fnParseRequest(std::string_view method, std::string_view target) {
  const auto question_mark = target.find('?');
  HttpRequest request;
  request.method = fnLowerAscii(fnTrim(method));
  // Decoded only after the split, so "/a%3Fb" keeps its '?' in the path; with no '?', npos takes
  // the whole target.
  request.path = fnLowerAscii(fnDecodeUrlText(target.substr(0, question_mark), /*plus_is_blank=*/false));
  if (question_mark != std::string_view::npos) request.parameters = fnParseQuery(target.substr(question_mark + 1));
  return request;
}

}  // namespace tessary
