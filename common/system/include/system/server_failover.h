#pragma once
// When a request to one server of a list (fnReadServerList) goes on to the next server, for the
// logon client and the console alike.

#include <chrono>

#include "system/http_get.h"

namespace tessary {

// How long a server that has others after it in the list is given to accept the connection. A live
// server on the site's network accepts within milliseconds; one that is switched off or cut off
// sends nothing back, and then costs only this long before the next server is asked. The last server
// of a list (and a lone one) keeps the caller's usual time-out: there is no other to go to.
inline constexpr std::chrono::milliseconds kListedServerConnectTimeout{1000};

enum class RequestKind {
  kRead,    // may be sent twice without harm
  kChange,  // must not be made twice
};

// Whether `result`, from a server that has others after it, sends the request on to the next one.
// Not answered: a request that never left (refused, unknown host, no connection in time) goes on;
// one that left and then met a time-out or a broken connection goes on only when it is a read. An
// answer is that server's, whatever its words or status, except a 5xx status to a read: the server
// failed inside or, through a proxy, could not be reached at all, and another server of the same
// store may well answer.
bool fniTryNextServer(const HttpGetResult& result, RequestKind kind);

}  // namespace tessary
