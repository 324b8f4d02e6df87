/*
 * Puts the end of a request into the words the message list shows. One lookup, keyed by the
 * request, gives the outcome entry; a switch over the fault gives the reason behind a failure,
 * drawing where it helps on the answer's body, the HTTP status or the transport's detail. Nothing
 * is kept between calls, so a result can be worded at any time after its request ended.
 */
#include "console/core/request_outcome.h"

#include "protocol/sign_in_refusal.h"

namespace tessary {
namespace {

struct RequestWords {
  const char* done;  // nullptr: no entry of its own
  const char* failed;
};

// The strings are literals, so the pointers stay valid after the return. The line after the switch
// serves a value that matches no case.
RequestWords WordsOf(ServerRequest request) {
  switch (request) {
    case ServerRequest::kReadAll: return {"Synchronize with server: OK", "Synchronize with server: ERROR!"};
    case ServerRequest::kAddDrive: return {"Add drive: OK", "Add drive: ERROR"};
    case ServerRequest::kReplay: return {nullptr, "Add drive: ERROR"};
    case ServerRequest::kDeleteDrive: return {"Delete drive: OK", "Delete drive: ERROR"};
    case ServerRequest::kDeleteObject: return {"Delete object: OK", "Delete object: ERROR"};
    case ServerRequest::kClearStore: return {"Clear Data Base: OK", "Clear Data Base: ERROR"};
    case ServerRequest::kEditDrive: return {"Edit drive: OK", "Edit drive: ERROR"};
    case ServerRequest::kDrivesByUser: return {"Consolidate drives: OK", "Consolidate drives: ERROR"};
    case ServerRequest::kLogonReports: return {"Logon results: OK", "Logon results: ERROR"};
  }
  return {nullptr, "ERROR"};
}

// Brings its own leading space and brackets, so callers append it unconditionally: "no route"
// becomes " (no route)", an empty detail adds nothing.
std::string Detail(const RequestResult& result) { return result.detail.empty() ? "" : " (" + result.detail + ")"; }

}  // namespace

// Names the reads, so a new enumerator counts as a change until it is listed here;
// TServerApi::Send then expects the success token in its answer.
bool fniIsChange(ServerRequest request) {
  return request != ServerRequest::kReadAll && request != ServerRequest::kDrivesByUser &&
         request != ServerRequest::kLogonReports;
}

std::optional<std::string> fnOutcomeText(ServerRequest request, bool succeeded) {
  const RequestWords words = WordsOf(request);
  const char* text = succeeded ? words.done : words.failed;
  // Must come before the conversion to std::string, which is undefined for a null pointer.
  if (text == nullptr) return std::nullopt;
  return text;
}

std::string fnFaultText(const RequestResult& result) {
  const bool change = fniIsChange(result.request);
  const std::string status = std::to_string(result.status);
  std::string text;
  // Only the three faults that leave the switch by break set this; the others return their
  // finished text and never reach the addition at the end.
  bool answer_lost = false;
  switch (result.fault) {
    case RequestFault::kNone:
      return "";
    case RequestFault::kNoServerName:
      return "No server to ask: give the server's host name or address in Tools > Preferences";
    case RequestFault::kUnreachable:
      return "The server refused the connection or cannot be reached: check the server name and that TessarySvr "
             "runs there on port 2560" + Detail(result);
    case RequestFault::kTimedOut:
      text = "The server did not answer in time: it may be busy, or the network drops the connection";
      answer_lost = true;
      break;
    case RequestFault::kBroken:
      text = "The connection broke before the whole answer arrived" + Detail(result);
      answer_lost = true;
      break;
    case RequestFault::kNotSignedIn:
      // The body is asked first, because a named group tells the person which account to use; the
      // general sentence is the fallback.
      if (const auto group = fnSignInGroupOf(result.body)) return fnSignInRefusalText(*group);
      return "Not allowed: sign in with a domain account the server accepts (Kerberos)";
    case RequestFault::kForbidden:
      if (const auto group = fnSignInGroupOf(result.body)) return fnSignInRefusalText(*group);
      return change ? "The server refuses changes from this machine: see admin_allow"
                    : "The server refuses requests from this machine: see admin_allow";
    case RequestFault::kServerError:
      return "The server failed (HTTP " + status + "): its log netdrivebd.log tells why";
    case RequestFault::kOtherStatus:
      return "The server answered HTTP " + status + ": is a Tessary server listening there on port 2560?";
    case RequestFault::kNotDone:
      return "The server did not make the change: it refused the values or could not store them "
             "(its log netdrivebd.log tells why)";
    case RequestFault::kMalformed:
      return "The server's answer is not one a Tessary server gives: is a Tessary server listening there on "
             "port 2560?";
    case RequestFault::kCancelled:
      text = "Cancelled";
      answer_lost = true;
      break;
  }
  // A cancelled kAddDrive reads "Cancelled; the server may have made the change", a cancelled
  // kReadAll just "Cancelled".
  if (answer_lost && change) text += "; the server may have made the change";
  return text;
}

}  // namespace tessary
