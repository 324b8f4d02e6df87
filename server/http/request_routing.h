#pragma once
// What the listener learns of a request before running it, from the classifier, and hands to the
// handler with the request: the endpoint found (a request's endpoint is looked up once), the lane it
// waits in for a worker, and its answer when that lane is full.

#include "server/http/http_answer.h"

namespace tessary {

// The queues requests wait in for a worker, logon lookups first.
enum class RequestLane { kLogon, kStream, kOther, kBulk };

// An endpoint of the request handler (http_handler.cpp); the listener only carries it along.
struct Endpoint;

// How a request is scheduled, and what it is answered at once when its lane is full.
struct RequestClass {
  RequestLane lane = RequestLane::kOther;
  HttpAnswer busy_answer{503, "", "", ""};
  // False: the handler needs no more than memory and local files, and runs at once on the I/O thread
  // that read the request; lane and busy answer then go unused.
  bool may_wait = true;
  // The endpoint the classifier found, for the handler; null when the request names none.
  const Endpoint* endpoint = nullptr;
};

}  // namespace tessary
