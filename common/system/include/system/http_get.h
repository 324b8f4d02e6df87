#pragma once
// One HTTP GET, as the logon client and the console send their requests. Windows: WinInet with the
// system's proxy settings; Linux: libcurl. No retries, redirects not followed; credentials only as `negotiate` allows.

#include <chrono>
#include <string>

namespace tessary {

struct HttpGetOptions {
  std::string user_agent;
  // Zero: no limit of our own (the platform's defaults apply).
  std::chrono::milliseconds connect_timeout{0};  // to reach the server
  std::chrono::milliseconds total_timeout{0};    // for the whole exchange, connecting included
  // Answers the server's "WWW-Authenticate: Negotiate" with the signed-in user's Kerberos ticket
  // (Linux: the user's credential cache through libcurl's GSS-API; Windows: WinInet and the logon
  // session). Off: no credentials are sent.
  bool negotiate = false;
};

struct HttpGetResult {
  enum class Outcome {
    kAnswered,     // the server answered; `status` and `body` are its own
    kUnreachable,  // the URL could not be opened: bad URL, unknown host, refused, no network
    kTimedOut,     // a time-out of the options ran out
    kBroken,       // the answer stopped part way; `body` holds what arrived
  };
  Outcome outcome = Outcome::kUnreachable;
  unsigned status = 0;  // the HTTP status when answered, else 0
  std::string body;     // the answer's bytes as they came
  std::string error;    // what went wrong, for a log or a message; empty when answered
};

// Sends GET `url` and waits for the whole answer. Never throws for a network failure: the outcome
// says what happened.
HttpGetResult fnHttpGet(const std::string& url, const HttpGetOptions& options);

}  // namespace tessary
