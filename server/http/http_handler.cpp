#include "server/http/http_handler.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <stdexcept>
#include <string_view>

#include "directory/directory.h"
#include "protocol/assignment_query.h"
#include "protocol/logon_report.h"
#include "protocol/record_text.h"
#include "protocol/wire.h"
#include "server/http/active_list_stream.h"
#include "server/http/caller_admission.h"
#include "server/store/assignment_store.h"
#include "server/http/change_audit.h"
#include "server/http/drive_resolution.h"
#include "server/http/report_rate_limit.h"
#include "server/http/sign_in_rules.h"
#include "server/store/logon_report_store.h"
#include "server/http/value_rules.h"
#include "system/archivo_log.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

constexpr std::string_view kDefaultCharset = "ISO-8859-1";  // what the text media types carry unless named

HttpAnswer Done() { return {200, "text/html", "utf-8", std::string(kDoneToken)}; }
HttpAnswer Failed() { return {200, "text/html", std::string(kDefaultCharset), ""}; }
HttpAnswer List(std::string body) { return {200, "text", "utf-8", std::move(body)}; }
HttpAnswer HomePage() { return {200, "text/html", std::string(kDefaultCharset), ""}; }
HttpAnswer NotServed() { return {}; }
// The console must tell a store it could not read from an empty one.
HttpAnswer ServerError() { return {500, "", "", ""}; }

// Endpoint actions. An error they raise becomes a Failed answer and a log line (see Dispatch).

HttpAnswer ServeHomePage(const QueryParameters&, const HandlerContext&) { return HomePage(); }

constexpr std::string_view kReportDriveKeys[] = {kKeyLetter, kKeyPath};

std::int64_t fnSecondsSince1970() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

HttpAnswer ServeDriveByUser(const QueryParameters& query, const HandlerContext& context) {
  return List(fnDrivesByUser(context.store, context.directory, context.domain, query.fnValue(kKeyUserName)));
}

HttpAnswer ServeAddDrive(const QueryParameters& query, const HandlerContext& context) {
  context.store.fnAddAssignment(fnAssignmentValuesOf(query, AssignmentChange::kAdd));
  return Done();
}

HttpAnswer ServeEditDrive(const QueryParameters& query, const HandlerContext& context) {
  const AssignmentValues values = fnAssignmentValuesOf(query, AssignmentChange::kEdit);
  context.store.fnUpdateAssignment(values.netdriveid, values);
  return Done();
}

HttpAnswer ServeDelDrive(const QueryParameters& query, const HandlerContext& context) {
  context.store.fnDeleteAssignment(query.fnValue(kKeyId));
  return Done();
}

HttpAnswer ServeDelObject(const QueryParameters& query, const HandlerContext& context) {
  context.store.fnDeleteObject(query.fnValue(kKeyObject));
  return Done();
}

HttpAnswer ServeClearDb(const QueryParameters&, const HandlerContext& context) {
  context.store.fnClearStore();
  return Done();
}

// Who reports, and each drive's letter and path, go through the same rules as the values of a
// change; the report's own keys are read by fnReadLogonReport.
constexpr std::string_view kReportKeys[] = {kKeyUserName, kKeyMachine};

HttpAnswer ServeLogonReport(const QueryParameters& query, const HandlerContext& context) {
  if (context.reports == nullptr || context.report_limit == nullptr) throw std::runtime_error("Reports are not kept");
  fnCheckValues(query, kReportKeys);
  LogonReport report = fnReadLogonReport(query);
  for (const LogonReportDrive& drive : report.drives) {
    fnCheckValues(QueryParameters({{std::string(kKeyLetter), drive.letter}, {std::string(kKeyPath), drive.path}}),
                  kReportDriveKeys);
  }
  report.username = fnLowerAscii(fnTrim(report.username));
  if (report.username.empty()) throw std::invalid_argument("The value of username is empty");
  report.machine = fnTrim(report.machine);
  context.reports->fnStoreReport(report, fnSecondsSince1970());
  return Done();
}

HttpAnswer ServeLogonReports(const QueryParameters&, const HandlerContext& context) {
  try {
    if (context.reports == nullptr) throw std::runtime_error("Reports are not kept");
    return List(fnLogonReportListText(context.reports->fnListReports(fnSecondsSince1970())));
  } catch (const std::exception& error) {
    context.log.fnTryAddToLog(std::string("ERROR!! ") + error.what());
    return ServerError();
  }
}

HttpAnswer ServeGetAll(const QueryParameters&, const HandlerContext& context) {
  try {
    auto stream = std::make_shared<ActiveListStream>(context.store.fnOpenActiveRows(), context.log);
    const std::uint64_t length = stream->fnMeasure();
    HttpAnswer answer = List("");
    if (length > 0) {
      answer.stream = std::move(stream);
      answer.stream_length = length;
    }
    return answer;
  } catch (const std::exception& error) {
    context.log.fnTryAddToLog(std::string("ERROR!! ") + error.what());
    return ServerError();
  }
}

// Who may call an endpoint: anyone; the user the request names (with logon_auth = negotiate, see
// fnAdmitUser); the administrators.
enum class Access { kAnyone, kNamedUser, kAdministrators };
enum class Effect { kReads, kChanges };
// What an endpoint's work may wait for: nothing but memory and reads of the local store file; the
// directory and the store's reads as well (either may be on another machine); or the disk's flush of
// a commit, or a long list.
enum class Waits { kNever, kOnDirectory, kLong };

}  // namespace

// Named by the routing types (request_routing.h), so outside the unnamed namespace.
struct Endpoint {
  std::string_view path;
  Access access;
  HttpAnswer (*action)(const QueryParameters&, const HandlerContext&);
  RequestLane lane;
  Waits waits;
  HttpAnswer (*busy)();  // the answer when too many requests wait: the endpoint's failure answer
  Effect effect = Effect::kReads;
  // The keys a change takes: their values are checked (fnCheckValues) before it is made, and the
  // log records them.
  std::span<const std::string_view> audited_keys = {};
};

namespace {

constexpr std::string_view kIdKey[] = {kKeyId};
constexpr std::string_view kObjectKey[] = {kKeyObject};

// Checked in this order; the first match serves the request. Every client may ask for its user's
// drives; changing the assignments, or reading all of them with their passwords, is for the
// administrators' machines only.
constexpr Endpoint kEndpoints[] = {
    {kPathRoot, Access::kAnyone, ServeHomePage, RequestLane::kOther, Waits::kNever, HomePage},
    {kPathIndex, Access::kAnyone, ServeHomePage, RequestLane::kOther, Waits::kNever, HomePage},
    {kPathDriveByUser, Access::kNamedUser, ServeDriveByUser, RequestLane::kLogon, Waits::kOnDirectory, Failed},
    {kPathAddDrive, Access::kAdministrators, ServeAddDrive, RequestLane::kOther, Waits::kLong, Failed,
     Effect::kChanges, kAssignmentKeys<AssignmentChange::kAdd>},
    {kPathEditDrive, Access::kAdministrators, ServeEditDrive, RequestLane::kOther, Waits::kLong, Failed,
     Effect::kChanges, kAssignmentKeys<AssignmentChange::kEdit>},
    {kPathDelDrive, Access::kAdministrators, ServeDelDrive, RequestLane::kOther, Waits::kLong, Failed,
     Effect::kChanges, kIdKey},
    {kPathDelObject, Access::kAdministrators, ServeDelObject, RequestLane::kOther, Waits::kLong, Failed,
     Effect::kChanges, kObjectKey},
    {kPathClearDb, Access::kAdministrators, ServeClearDb, RequestLane::kOther, Waits::kLong, Failed,
     Effect::kChanges},
    {kPathGetAll, Access::kAdministrators, ServeGetAll, RequestLane::kBulk, Waits::kLong, ServerError},
    {kPathLogonReport, Access::kNamedUser, ServeLogonReport, RequestLane::kOther, Waits::kLong, Failed},
    {kPathLogonReports, Access::kAdministrators, ServeLogonReports, RequestLane::kOther, Waits::kLong, ServerError},
};

HttpAnswer TooManyReports() { return {429, "", "", ""}; }

CallerAdmission fnAdmit(const Endpoint& endpoint, const HttpRequest& request, const HandlerContext& context) {
  switch (endpoint.access) {
    case Access::kAnyone:
      break;
    case Access::kNamedUser:
      return fnAdmitUser(request, endpoint.path, request.parameters.fnValue(kKeyUserName), context);
    case Access::kAdministrators:
      return fnAdmitAdministrator(request, endpoint.path, context);
  }
  CallerAdmission anyone;
  anyone.admitted = true;
  return anyone;
}

HttpAnswer Dispatch(const Endpoint& endpoint, const HttpRequest& request, const HandlerContext& context) {
  CallerAdmission caller = fnAdmit(endpoint, request, context);
  if (!caller.admitted) return std::move(caller.refusal);
  if (endpoint.path == kPathLogonReport && context.report_limit != nullptr &&
      !context.report_limit->fniAdmit(request.client_address, ReportRateLimit::Clock::now())) {
    context.log.fnTryAddToLog("HTTP request refused: 429 " + std::string(endpoint.path) + " (" + request.client_address + ")",
                              TLogRepeats::kFold);
    return TooManyReports();
  }
  const QueryParameters& query = request.parameters;
  const std::string_view name = endpoint.path.substr(1);  // "adddrive.html"
  HttpAnswer answer;
  try {
    fnCheckValues(query, endpoint.audited_keys);
    answer = endpoint.action(query, context);
  } catch (const std::exception& error) {
    // Logged as "<endpoint without its leading slash> <message>", e.g. "adddrive.html ...". A log
    // that cannot take a line changes no answer, here and below.
    context.log.fnTryAddToLog(std::string(name) + " " + error.what());
    return Failed();
  }
  // Outside the guard above: a change that is made is never answered as failed.
  if (endpoint.effect == Effect::kChanges) {
    context.log.fnTryAddToLog(
        fnChangeAuditLine(name, fnCallerText(request.client_address, caller.principal), endpoint.audited_keys, query));
  }
  answer.www_authenticate = std::move(caller.www_authenticate);
  return answer;
}

const Endpoint* fnFindEndpoint(const HttpRequest& request) {
  if (request.method != "get") return nullptr;
  for (const Endpoint& endpoint : kEndpoints) {
    if (request.path == endpoint.path) return &endpoint;
  }
  return nullptr;
}

}  // namespace

HttpAnswer fnServeRequest(const HttpRequest& request, const RequestClass& request_class,
                          const HandlerContext& context) {
  return request_class.endpoint != nullptr ? Dispatch(*request_class.endpoint, request, context) : NotServed();
}

RequestClass fnClassifyRequest(const HttpRequest& request, const HandlerContext& context) {
  const Endpoint* endpoint = fnFindEndpoint(request);
  if (endpoint == nullptr) return {RequestLane::kOther, NotServed(), /*may_wait=*/false};
  // Verifying a ticket reads the keytab and writes the replay cache: never on the I/O thread.
  const bool verifies_ticket = context.sign_in != nullptr && context.sign_in->fniNeedsTickets();
  const bool may_wait =
      endpoint->waits == Waits::kLong ||
      (endpoint->waits == Waits::kOnDirectory &&
       (verifies_ticket || (context.directory != nullptr && context.directory->fniMayWaitOnNetwork()) ||
        context.store.fniMayWaitOnNetwork()));
  return {endpoint->lane, endpoint->busy(), may_wait, endpoint};
}

}  // namespace tessary
