#pragma once
// The request handler: from a parsed request to an answer, two plain functions: the classifier finds
// the endpoint, and the server serves it. They run on any request thread at once and keep no state
// between requests.

#include <string>

#include "server/http/http_answer.h"
#include "server/http/http_request.h"
#include "server/http/request_routing.h"

namespace tessary {

class AdminAllowList;
class AssignmentStore;
class Directory;
class LogonReportStore;
class ReportRateLimit;
class TArchivoLog;
struct SignInRules;

// What the handler reaches: the store, the log, the directory with the machine's domain (directory
// null: none, users get their own drives only), and who may use the administrative endpoints (null:
// the machine itself only), and where logon reports go and how often one address may send them (either
// null: logonreport is refused as failed, logonreports answers status 500), and how callers prove who
// they are beyond their address (null: they do not; see caller_admission.h).
struct HandlerContext {
  AssignmentStore& store;
  TArchivoLog& log;
  Directory* directory = nullptr;
  std::string domain;
  const AdminAllowList* admin_allow = nullptr;
  LogonReportStore* reports = nullptr;
  ReportRateLimit* report_limit = nullptr;
  const SignInRules* sign_in = nullptr;
};

// How the listener schedules `request`, and the endpoint it names (none for any method but GET or a
// path that is no endpoint). Answered at once on the thread that read it: what needs no more than
// memory and the store's file (the home page, unknown paths, drivebyuser when neither the context's
// directory, if any, nor its store waits on the network, and no ticket is to be verified). The rest
// waits for a worker: logon lookups (drivebyuser)
// ahead of everything else, getall in the bulk lane, the rest in between; when too many requests wait
// already, it gets the endpoint's failure answer (for drivebyuser the empty Failed answer, so the
// client leaves the drives alone; for getall status 500).
RequestClass fnClassifyRequest(const HttpRequest& request, const HandlerContext& context);

// Serves `request` at the endpoint `request_class` names, as fnClassifyRequest classified it: GET
// requests for the home page, drivebyuser, adddrive, editdrive, deldrive, delobject, cleardb,
// getall, logonreport and logonreports (".html" paths); with no endpoint, an empty answer without media type. A changing request
// answers the done token and logs the change (change_audit.h), or on failure answers an empty body
// and logs "<endpoint>.html <message>"; its log line names the caller as fnCallerText does. Who may
// call: the administrative endpoints (all but the home page, drivebyuser and logonreport) admit
// callers as fnAdmitAdministrator does, drivebyuser and logonreport as fnAdmitUser does for the user
// they name (caller_admission.h); a refusal is answered as that says, an admitted ticket's reply
// token goes out in "WWW-Authenticate: Negotiate <token>". getall's body is streamed (see
// ActiveListStream); a store that cannot be read before its first byte answers status 500 with an
// empty body and logs "ERROR!! <message>". logonreport, open to every client, stores the report
// (logon_report.h) with the server's time and answers the done token; values the rules refuse, or a
// store failure, answer Failed with a log line; an address beyond the rate limit is answered status
// 429 with an empty body and a folded log line. logonreports is administrative like getall and
// answers the stored reports (status 500 when they cannot be read). Throws only when the log itself
// cannot be written.
HttpAnswer fnServeRequest(const HttpRequest& request, const RequestClass& request_class,
                          const HandlerContext& context);

}  // namespace tessary
