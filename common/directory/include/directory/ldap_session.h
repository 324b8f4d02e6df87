#pragma once
// One connection to an LDAP server, bound and ready. Referrals are never chased and every network step
// is bounded by the settings' time-outs: opening the connection (connecting, TLS, the bind) within
// network_timeout + timeout in all, each later answer within timeout.
//
// A session whose operation failed is not used again (Usable): it may hold answers never read, or be
// gone. libldap would even reconnect a lost connection by itself, unbound, at the next request.
//
// Thread-safety: one session is used by one thread at a time.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "directory/directory.h"
#include "directory/ldap_settings.h"

typedef struct ldap LDAP;
typedef struct ldapmsg LDAPMessage;

namespace tessary {

class LdapSocketGuard;

// The server could not be reached, or refused the TLS handshake or the bind.
class ELdapUnreachable : public EDirectoryError {
 public:
  using EDirectoryError::EDirectoryError;
};

// An operation on a bound connection failed: the server refused it, did not answer in time, or the
// connection was lost.
class ELdapOperationFailed : public EDirectoryError {
 public:
  using EDirectoryError::EDirectoryError;
};

// One entry with the values of the attributes that were asked for, in the server's order.
struct LdapEntry {
  std::string dn;
  std::vector<std::pair<std::string, std::vector<std::string>>> attributes;

  // The values of `name` (ASCII case ignored); empty when the entry has none.
  const std::vector<std::string>& Values(std::string_view name) const;
};

// One entry to find in a batch (LdapSession::Lookup): with an empty filter the entry named `base`
// itself; else the first entry in the subtree under `base` that `filter` (its values already escaped)
// selects, in the server's order.
struct LdapLookup {
  std::string base;
  std::string filter;
};

class LdapSession {
 public:
  // Connects to settings.uri (protocol 3), runs StartTLS when asked, and binds. Throws ELdapUnreachable
  // when the server cannot be reached or refuses; EDirectoryError when the settings cannot be used
  // (no password file, or one that others may read).
  explicit LdapSession(const LdapSettings& settings);
  ~LdapSession();
  LdapSession(const LdapSession&) = delete;
  LdapSession& operator=(const LdapSession&) = delete;

  // Searches the subtree under `base` with `filter` (its values already escaped), asking for pages of
  // settings.page_size entries, and calls `visit` for each entry in the server's order. Throws
  // ELdapOperationFailed when the search fails; what `visit` throws passes through.
  void Search(const std::string& base, const std::string& filter, const std::vector<std::string>& attributes,
              const std::function<void(const LdapEntry&)>& visit);

  // Runs `lookups` together: every request is sent before the first answer is awaited, and all answers
  // must have come within one operation time-out. Returns one result per lookup, in their order. A read
  // of one entry is empty when the entry does not exist or lies outside this server's naming contexts;
  // a search is empty when nothing matches. Throws ELdapOperationFailed on any other failure, and then
  // no result is returned.
  std::vector<std::optional<LdapEntry>> Lookup(const std::vector<LdapLookup>& lookups,
                                               const std::vector<std::string>& attributes);

  // Reads one entry; empty as in Lookup.
  std::optional<LdapEntry> ReadEntry(const std::string& dn, const std::vector<std::string>& attributes);

  // False once an operation has failed.
  bool Usable() const { return usable_; }
  // Whether the last failure was the connection being closed by the server (or the network).
  bool Lost() const { return lost_; }
  // Whether the connection is still open as far as can be seen without sending anything: a server
  // that ends an idle connection (Active Directory after MaxConnIdleTime) closes it, which shows.
  bool LooksOpen() const;

 private:
  void Bind();
  // The text for `code` failing the opening of the connection, naming the deadline when it passed.
  std::string OpeningFailure(int code) const;
  // The DN and attributes of the search result entry `entry`, which likely holds `expected_attributes`.
  // Fails when it cannot be decoded.
  LdapEntry Decode(LDAPMessage* entry, std::size_t expected_attributes);
  // Marks the session failed and throws `error`; `code` is the library's code for the failure.
  [[noreturn]] void Fail(int code, const std::string& what);
  // The library's code for the last failure of this session.
  int LastCode() const;

  const LdapSettings& settings_;
  std::unique_ptr<LdapSocketGuard> guard_;  // outlives ld_, which calls into it
  LDAP* ld_ = nullptr;
  bool usable_ = true;
  bool lost_ = false;
};

}  // namespace tessary
