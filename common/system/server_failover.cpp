/*
 * An unanswered request moves on if it was never sent or is a read; an answered one only as a read
 * with status 500 to 599.
 */
#include "system/server_failover.h"

namespace tessary {

bool fniTryNextServer(const HttpGetResult& result, RequestKind kind) {
  if (result.outcome != HttpGetResult::Outcome::kAnswered) return !result.request_sent || kind == RequestKind::kRead;
  return kind == RequestKind::kRead && result.status >= 500 && result.status <= 599;
}

}  // namespace tessary
