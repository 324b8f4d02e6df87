#pragma once
// How each request of the console ends, and the words the message list reports it with: the
// outcome entry of each request ("Add drive: OK") and, for a failure, a second entry with its
// reason in words a person can act on.

#include <optional>
#include <string>

namespace tessary {

enum class ServerRequest {
  kReadAll, kAddDrive, kReplay, kDeleteDrive, kDeleteObject, kClearStore, kEditDrive, kDrivesByUser, kLogonReports
};

// Why a request failed.
enum class RequestFault {
  kNone,
  kNoServerName,  // the server name is not one a request can go to; nothing was sent
  kUnreachable,   // refused, unknown host, no network
  kTimedOut,
  kBroken,        // the answer stopped part way
  kNotSignedIn,   // HTTP 401: the server wants a Kerberos ticket it accepts, and none was sent
  kForbidden,     // HTTP 403: the server's admin_allow leaves this machine out, or the signed-in user
                  // is no administrator
  kServerError,   // HTTP 5xx
  kOtherStatus,   // any other status but 2xx
  kNotDone,       // a change answered with an empty body: the server did not make it
  kMalformed,     // a change answered with neither the success token nor an empty body
  kCancelled,     // the administrator cancelled it
};

struct RequestResult {
  ServerRequest request = ServerRequest::kReadAll;
  RequestFault fault = RequestFault::kNone;
  std::string body;    // the answer's body when one came (U+FFFD for bytes that are no UTF-8)
  unsigned status = 0;  // the HTTP status when the server answered
  std::string detail;  // the transport's own words for an unreachable server or a broken answer

  bool fniDone() const { return fault == RequestFault::kNone; }
};

// Whether the request changes the server's data (judged by the success token).
bool fniIsChange(ServerRequest request);

// The message list's entry for the outcome of `request`; nullopt for a replayed line's success,
// which the import's summary reports.
std::optional<std::string> fnOutcomeText(ServerRequest request, bool succeeded);

// The reason of a failed request, for the entry after its outcome entry; empty for a success. A
// change whose answer was lost on the way (timed out, broken, cancelled) says that the server may
// have made it. A refusal (401, 403) whose body names the administrators' group
// (protocol/sign_in_refusal.h) says "Not allowed: sign in with an account in <group>".
std::string fnFaultText(const RequestResult& result);

}  // namespace tessary
