#pragma once
// The directory of a domain reached over LDAP, with Active Directory's account model: accounts are
// named by sAMAccountName, a user's groups are its direct memberships (memberOf, nested groups not
// followed) followed by its primary group (primaryGroupID within the domain's SID), listings are paged,
// and referrals are never chased. Attribute and class names come from LdapSettings.
//
// Calls run on kept connections (ldap_connection_pool.h); nothing else is kept between calls. Every
// call is a read, so a call that finds its kept connection closed by the server runs once more on a new
// one; a call that timed out is not repeated, so that a silent server costs each call one time-out
// only. Whether the directory can be reached is told to the health reporter (directory_health.h).

#include <string>
#include <string_view>
#include <vector>

#include "directory/directory.h"
#include "directory/directory_health.h"
#include "directory/ldap_connection_pool.h"
#include "directory/ldap_settings.h"

namespace tessary {

class LdapDirectory final : public Directory {
 public:
  // `domain` is the short name of the domain that `settings` reaches; `health` (may be nullptr) hears
  // when the directory starts failing and when it works again, and must outlive this object.
  LdapDirectory(LdapSettings settings, std::string domain, DirectoryHealthReporter* health = nullptr);

  std::vector<std::string> ListUserGroups(std::string_view domain, std::string_view user_name) override;
  std::vector<std::string> ListDomainObjects(std::string_view domain, DirectoryClass object_class) override;
  // SDomain from the settings, then Domain and Forest from the server's root entry (defaultNamingContext,
  // rootDomainNamingContext; else the base DN), then PDCEmulator and Native from the domain object
  // where the directory is Active Directory.
  void ReadDomainInfo(tInfo& info) override;

 private:
  bool IsOwnDomain(std::string_view domain) const;
  // Runs `work` on a lent connection and returns what it returns, keeping the directory's health up
  // to date. Throws what Acquire and `work` throw.
  template <class Work>
  auto WithConnection(Work&& work);

  const LdapSettings settings_;
  const std::string domain_;
  LdapConnectionPool pool_;
  DirectoryHealth health_;
};

}  // namespace tessary
