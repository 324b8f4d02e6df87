/*
 * Answers one parsed request by looking its path up in a fixed table and running the action found
 * there against the store. Actions read their arguments from the query and return a ready answer;
 * errors they let out are logged in Dispatch and turned into an answer there. No state is kept
 * here between requests: what an action works on comes in through the context.
 */
#include "server/http_handler.h"

#include <exception>
#include <string_view>

#include "protocol/record_text.h"
#include "protocol/wire.h"
#include "server/assignment_store.h"
#include "server/drive_resolution.h"
#include "system/archivo_log.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

constexpr std::string_view kDefaultCharset = "ISO-8859-1";  // what the text media types carry unless named

HttpAnswer Done() { return {200, "text/html", "utf-8", std::string(kDoneToken)}; }
// Has the same status, type and empty body as the home page, so a caller recognises success by the
// token in Done, not by the status.
HttpAnswer Failed() { return {200, "text/html", std::string(kDefaultCharset), ""}; }
HttpAnswer List(std::string body) { return {200, "text", "utf-8", std::move(body)}; }
HttpAnswer HomePage() { return {200, "text/html", std::string(kDefaultCharset), ""}; }
// Takes the struct's defaults: status 200, no Content-Type, empty body. An unknown path and a
// method other than GET both end here.
HttpAnswer NotServed() { return {}; }
// The console must tell a store it could not read from an empty one.
HttpAnswer ServerError() { return {500, "", "", ""}; }

// A key missing from the query arrives as empty text, so the store cannot tell it from one sent
// empty. This matters for edits, which pass all ten values along and not just the changed ones.
AssignmentValues ValuesOf(const QueryParameters& query) {
  AssignmentValues values;
  values.ndtype = query.fnValue(kKeyType);
  values.ndusername = query.fnValue(kKeyUserName);
  values.ndgroupname = query.fnValue(kKeyGroupName);
  values.ndletter = query.fnValue(kKeyLetter);
  values.ndpath = query.fnValue(kKeyPath);
  values.ndcususr = query.fnValue(kKeyOwnAccount);
  values.ndcususer = query.fnValue(kKeyOwnUserName);
  values.ndcuspass = query.fnValue(kKeyOwnPassword);
  values.ndenabled = query.fnValue(kKeyEnabled);
  values.nddeleted = query.fnValue(kKeyDeleted);
  return values;
}

// Endpoint actions. An error they raise becomes a Failed answer and a log line (see Dispatch).

HttpAnswer ServeHomePage(const QueryParameters&, const HandlerContext&) { return HomePage(); }

// An error here gives an empty text/html answer, while a user without drives gives whatever list
// text fnDrivesByUser returns, typed "text".
HttpAnswer ServeDriveByUser(const QueryParameters& query, const HandlerContext& context) {
  return List(fnDrivesByUser(context.store, context.directory, context.domain, query.fnValue(kKeyUserName)));
}

HttpAnswer ServeAddDrive(const QueryParameters& query, const HandlerContext& context) {
  context.store.fnAddAssignment(ValuesOf(query));
  return Done();
}

HttpAnswer ServeEditDrive(const QueryParameters& query, const HandlerContext& context) {
  context.store.fnUpdateAssignment(query.fnValue(kKeyId), ValuesOf(query));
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

HttpAnswer ServeGetAll(const QueryParameters&, const HandlerContext& context) {
  std::string records;
  // Caught here because Dispatch would answer status 200 with an empty body, much like an empty
  // store. Records gathered before the error are dropped, so a partial list is not sent.
  try {
    for (const DriveAssignment& row : context.store.fnListActive()) records += fnFullRecordText(row);
  } catch (const std::exception& error) {
    context.log.fnTryAddToLog(std::string("ERROR!! ") + error.what());
    return ServerError();
  }
  return List(fnTrim(records));
}

struct Endpoint {
  std::string_view path;
  HttpAnswer (*action)(const QueryParameters&, const HandlerContext&);
};

// Checked in this order; the first match serves the request.
constexpr Endpoint kEndpoints[] = {
    {kPathRoot, ServeHomePage},
    {kPathIndex, ServeHomePage},
    {kPathDriveByUser, ServeDriveByUser},
    {kPathAddDrive, ServeAddDrive},
    {kPathEditDrive, ServeEditDrive},
    {kPathDelDrive, ServeDelDrive},
    {kPathDelObject, ServeDelObject},
    {kPathClearDb, ServeClearDb},
    {kPathGetAll, ServeGetAll},
};

// The endpoint's path must have at least one character: substr(1) on an empty one would throw
// inside the catch block and escape.
HttpAnswer Dispatch(const Endpoint& endpoint, const QueryParameters& query, const HandlerContext& context) {
  try {
    return endpoint.action(query, context);
  } catch (const std::exception& error) {
    // Logged as "<endpoint without its leading slash> <message>", e.g. "adddrive.html ...". A log
    // that cannot take the line does not change the answer.
    context.log.fnTryAddToLog(std::string(endpoint.path.substr(1)) + " " + error.what());
    return Failed();
  }
}

}  // namespace

HttpAnswer wsLocalHttpServerCommandGet(const HttpRequest& request, const HandlerContext& context) {
  if (request.method != "get") return NotServed();
  for (const Endpoint& endpoint : kEndpoints) {
    // The comparison is exact and the request path is already lower-cased, so "/AddDrive.html"
    // arrives as "/adddrive.html". A table path with a capital letter would never match.
    if (request.path == endpoint.path) return Dispatch(endpoint, request.parameters, context);
  }
  return NotServed();
}

}  // namespace tessary
