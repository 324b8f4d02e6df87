#pragma once
// How callers of the HTTP interface prove who they are, beyond their address.

#include <string>

namespace tessary {

class NegotiateAcceptor;

// Administrators: by address alone (loopback and admin_allow), or, from any other address, with a
// Kerberos ticket of a member of `admin_group`.
enum class AdminAuth { kAddress, kNegotiate };
// Logons (drivebyuser, logonreport): anyone may ask for any user, or only that user, by ticket.
enum class LogonAuth { kNone, kNegotiate };

struct SignInRules {
  AdminAuth admin_auth = AdminAuth::kAddress;
  std::string admin_group;  // the directory group of the administrators; set with AdminAuth::kNegotiate
  LogonAuth logon_auth = LogonAuth::kNone;
  NegotiateAcceptor* acceptor = nullptr;  // set when either rule asks for tickets; must outlive the rules

  bool fniNeedsTickets() const { return admin_auth == AdminAuth::kNegotiate || logon_auth == LogonAuth::kNegotiate; }
};

}  // namespace tessary
