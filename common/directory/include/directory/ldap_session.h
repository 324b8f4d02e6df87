#pragma once
// One connection to an LDAP server, bound and ready, for the length of one directory call. Referrals
// are never chased and every network step is bounded by the settings' time-outs.
//
// Thread-safety: one session belongs to one thread.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "directory/directory.h"
#include "directory/ldap_settings.h"

typedef struct ldap LDAP;

namespace tessary {

// The server could not be reached, or refused the TLS handshake or the bind.
class ELdapUnreachable : public EDirectoryError {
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
  // EDirectoryError when the search fails.
  void Search(const std::string& base, const std::string& filter, const std::vector<std::string>& attributes,
              const std::function<void(const LdapEntry&)>& visit);

  // Reads the entries named by `dns`, all requests sent before the first answer is awaited. Each result
  // is empty when its entry does not exist or lies outside this server's naming contexts. Throws
  // EDirectoryError on any other failure.
  std::vector<std::optional<LdapEntry>> ReadEntries(const std::vector<std::string>& dns,
                                                    const std::vector<std::string>& attributes);

  // Reads one entry; empty as in ReadEntries.
  std::optional<LdapEntry> ReadEntry(const std::string& dn, const std::vector<std::string>& attributes);

 private:
  void Bind();

  const LdapSettings& settings_;
  LDAP* ld_ = nullptr;
};

}  // namespace tessary
