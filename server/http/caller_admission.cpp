/*
 * Decides whether a request is served, going from the client's address, checked against the allow
 * list, to a Negotiate ticket and then to the directory groups of the ticket's user. A later step
 * runs only when the earlier ones have not settled the matter. Both entry points build their
 * result with Admitted and Refused, the bare logon challenge excepted, so refusals are logged in
 * one place. The sign-in rules, allow list, directory and log all come from the HandlerContext.
 */
#include "server/http/caller_admission.h"

#include <exception>
#include <vector>

#include "directory/directory.h"
#include "protocol/sign_in_refusal.h"
#include "server/http/admin_allow_list.h"
#include "server/http/change_audit.h"
#include "server/http/negotiate_acceptor.h"
#include "server/http/negotiate_header.h"
#include "server/http/sign_in_rules.h"
#include "system/archivo_log.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

constexpr std::string_view kNegotiate = "Negotiate";

CallerAdmission Admitted(std::string principal = {}, std::string_view reply_token = {}) {
  CallerAdmission admission;
  admission.admitted = true;
  admission.principal = std::move(principal);
  if (!reply_token.empty()) admission.www_authenticate = std::string(kNegotiate) + " " + std::string(reply_token);
  return admission;
}

// Logs the refusal (folded: one client can send a flood) and answers `answer`.
CallerAdmission Refused(HttpAnswer answer, const HttpRequest& request, std::string_view path, std::string_view why,
                        const HandlerContext& context) {
  // The line takes its status from answer, so it has to be built before answer is moved into the
  // admission below.
  std::string line = "HTTP request refused: " + std::to_string(answer.status) + " " + std::string(path) + " (" +
                     request.client_address + ")";
  if (!why.empty()) line.append(": ").append(why);
  context.log.fnTryAddToLog(line, TLogRepeats::kFold);
  CallerAdmission admission;
  admission.refusal = std::move(answer);
  return admission;
}

bool fniAllowListed(const HttpRequest& request, const HandlerContext& context) {
  // Stands in when no list is configured: a default-constructed list holds loopback alone. It is
  // built on the first call and shared by later ones.
  static const AdminAllowList kLoopbackOnly;
  const AdminAllowList& allowed = context.admin_allow != nullptr ? *context.admin_allow : kLoopbackOnly;
  return allowed.fniAllows(request.client_address);
}

// The ticket the request carries, verified; `why` tells a refusal's reason (empty for a request
// that offers no ticket at all).
struct TicketCheck {
  NegotiateVerdict verdict;
  std::string why;
};

// The early returns leave verdict default-constructed, which the callers must be able to read as
// not accepted. An empty why then means that no ticket was offered, and the callers tell that case
// from a bad ticket by it alone. rules.acceptor is dereferenced without a check, so it has to be
// set whenever a mode is kNegotiate.
TicketCheck fnCheckTicket(const HttpRequest& request, const SignInRules& rules) {
  const NegotiateCredentials credentials = fnNegotiateCredentialsOf(request.authorization);
  TicketCheck check;
  switch (credentials.offer) {
    case NegotiateOffer::kNone:
      return check;
    case NegotiateOffer::kTooLong:
      check.why = "a Negotiate token longer than " + std::to_string(kMaxNegotiateTokenLength) + " characters";
      return check;
    case NegotiateOffer::kMalformed:
      check.why = "a malformed Negotiate header";
      return check;
    case NegotiateOffer::kToken:
      break;
  }
  check.verdict = rules.acceptor->fnVerify(credentials.token);
  if (!check.verdict.accepted) check.why = "ticket refused: " + check.verdict.reason;
  return check;
}

enum class Membership { kMember, kNotMember, kUnknown };

// Whether the ticket's user is in the administrators' group, asked as a logon asks for its groups.
Membership fnMembership(std::string_view principal, const SignInRules& rules, const HandlerContext& context,
                        std::string& why) {
  // A missing directory is a settled no, which fnAdmitAdministrator answers with 403; a directory
  // that throws gives kUnknown instead, answered there with 500.
  if (context.directory == nullptr) {
    why = "no directory to ask for the groups of " + fnEscapedForLog(principal);
    return Membership::kNotMember;
  }
  try {
    // Stands inside the try, so that an exception from it counts as kUnknown, like one from the
    // lookup itself.
    fnInitDirectoryThread();
    const std::vector<std::string> groups = context.directory->ListUserGroups(context.domain, fnPrincipalUser(principal));
    for (const std::string& group : groups) {
      if (fnEqualsIgnoreAsciiCase(fnTrimView(group), rules.admin_group)) return Membership::kMember;
    }
    why = fnEscapedForLog(principal) + " is not a member of " + rules.admin_group;
    return Membership::kNotMember;
  } catch (const std::exception& error) {
    why = "the groups of " + fnEscapedForLog(principal) + " cannot be read: " + error.what();
    return Membership::kUnknown;
  }
}

// An administrative refusal, naming the group to sign in with.
HttpAnswer GroupRefusal(unsigned status, const SignInRules& rules) {
  HttpAnswer answer{status, "text/plain", "utf-8", fnSignInRefusalText(rules.admin_group)};
  // Only the 401 asks the client for a ticket. With a 403 the ticket was already accepted and its
  // user is not in the group, so a new challenge would change nothing.
  if (status == 401) answer.www_authenticate = std::string(kNegotiate);
  return answer;
}

HttpAnswer Challenge() {
  HttpAnswer answer{401, "", "", ""};
  answer.www_authenticate = std::string(kNegotiate);
  return answer;
}

}  // namespace

std::string_view fnPrincipalUser(std::string_view principal) {
  // Without an '@' rfind gives npos, and substr(0, npos) is the whole text.
  return principal.substr(0, principal.rfind('@'));
}

CallerAdmission fnAdmitAdministrator(const HttpRequest& request, std::string_view path,
                                     const HandlerContext& context) {
  // Comes before the sign-in rules are looked at, so a listed address gets in under either
  // authentication mode, with an empty principal.
  if (fniAllowListed(request, context)) return Admitted();
  const SignInRules* rules = context.sign_in;
  if (rules == nullptr || rules->admin_auth != AdminAuth::kNegotiate) {
    return Refused({403, "", "", ""}, request, path, "", context);
  }
  const TicketCheck check = fnCheckTicket(request, *rules);
  if (!check.verdict.accepted) {
    return Refused(GroupRefusal(401, *rules), request, path, check.why.empty() ? "no Negotiate ticket" : check.why,
                   context);
  }
  std::string why;
  switch (fnMembership(check.verdict.principal, *rules, context, why)) {
    case Membership::kMember:
      return Admitted(check.verdict.principal, check.verdict.reply_token);
    case Membership::kNotMember:
      return Refused(GroupRefusal(403, *rules), request, path, why, context);
    case Membership::kUnknown:
      break;
  }
  // Only kUnknown gets here. It must not admit, since membership was not shown, and it is no 403
  // either, since the user was not found to be outside the group.
  return Refused({500, "", "", ""}, request, path, why, context);
}

CallerAdmission fnAdmitUser(const HttpRequest& request, std::string_view path, std::string_view user_name,
                            const HandlerContext& context) {
  const SignInRules* rules = context.sign_in;
  // The null test has to stay first, as the next operand reads through rules.
  if (rules == nullptr || rules->logon_auth != LogonAuth::kNegotiate || fniAllowListed(request, context)) {
    return Admitted();
  }
  const TicketCheck check = fnCheckTicket(request, *rules);
  if (!check.verdict.accepted) {
    if (check.why.empty()) {
      // The challenge that opens every client's exchange: no refusal worth a line.
      CallerAdmission challenged;
      challenged.refusal = Challenge();
      return challenged;
    }
    return Refused(Challenge(), request, path, check.why, context);
  }
  const std::string& principal = check.verdict.principal;
  if (fnEqualsIgnoreAsciiCase(fnPrincipalUser(principal), fnTrimView(user_name))) {
    return Admitted(principal, check.verdict.reply_token);
  }
  std::string why = fnEscapedForLog(principal) + " asked for another user";
  // Acting for another user takes an administrator, and a ticket can prove one only under
  // AdminAuth::kNegotiate. In the other mode the group is not asked for and the request ends in
  // the 403 below.
  if (rules->admin_auth == AdminAuth::kNegotiate) {
    std::string membership_why;
    switch (fnMembership(principal, *rules, context, membership_why)) {
      case Membership::kMember:
        return Admitted(principal, check.verdict.reply_token);
      case Membership::kNotMember:
        break;
      // Unlike in fnAdmitAdministrator, unreadable groups end in the same 403 as a non-member;
      // only the log line carries the cause.
      case Membership::kUnknown:
        why += "; " + membership_why;
        break;
    }
  }
  return Refused({403, "", "", ""}, request, path, why, context);
}

}  // namespace tessary
