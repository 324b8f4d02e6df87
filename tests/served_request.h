#pragma once
// A request served as the listener serves it: classified, then served at the endpoint found.

#include "server/http/http_handler.h"

namespace tessary {

inline HttpAnswer fnServed(const HttpRequest& request, const HandlerContext& context) {
  return fnServeRequest(request, fnClassifyRequest(request, context), context);
}

}  // namespace tessary
