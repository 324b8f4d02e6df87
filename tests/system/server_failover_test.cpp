/*
 * Checks, as a table, when fniTryNextServer sends a request on to another server, given the result
 * of the first try and whether the request reads or changes data.
 */
#include "system/server_failover.h"

#include <gtest/gtest.h>

#include <string>

namespace tessary {
namespace {

using Outcome = HttpGetResult::Outcome;

// A change goes on only when the request was never sent, since a server that received it may have
// carried it out and a second try could do it twice. A read can be repeated, so it also goes on
// after a lost answer or a status of 500 and above; 403 and 404 are final for both kinds.
TEST(ServerFailover, WhatSendsARequestOnToTheNextServer) {
  struct Case {
    const char* what;
    Outcome outcome;
    unsigned status;
    bool sent;
    bool next_for_read;
    bool next_for_change;
  };
  const Case cases[] = {
      {"refused or no such host", Outcome::kUnreachable, 0, false, true, true},
      {"no connection in time", Outcome::kTimedOut, 0, false, true, true},
      {"connection lost before the request left", Outcome::kBroken, 0, false, true, true},
      {"no answer in time to a request sent", Outcome::kTimedOut, 0, true, true, false},
      {"answer broken off", Outcome::kBroken, 0, true, true, false},
      {"connection reset after the request", Outcome::kUnreachable, 0, true, true, false},
      {"answer", Outcome::kAnswered, 200, true, false, false},
      {"empty failure answer", Outcome::kAnswered, 200, true, false, false},
      {"refused by the allow list", Outcome::kAnswered, 403, true, false, false},
      {"no such endpoint", Outcome::kAnswered, 404, true, false, false},
      {"server error", Outcome::kAnswered, 500, true, true, false},
      {"bad gateway of a proxy", Outcome::kAnswered, 502, true, true, false},
      {"gateway time-out of a proxy", Outcome::kAnswered, 504, true, true, false},
      {"answer without a status", Outcome::kAnswered, 0, true, false, false},
  };
  for (const Case& c : cases) {
    // A fresh result for each row keeps one case's values out of the next.
    HttpGetResult result;
    result.outcome = c.outcome;
    result.status = c.status;
    result.request_sent = c.sent;
    EXPECT_EQ(fniTryNextServer(result, RequestKind::kRead), c.next_for_read) << c.what;
    EXPECT_EQ(fniTryNextServer(result, RequestKind::kChange), c.next_for_change) << c.what;
  }
}

}  // namespace
}  // namespace tessary
