#pragma once
// The directory of a domain reached over LDAP, with Active Directory's account model: accounts are
// named by sAMAccountName, a user's groups are its direct memberships (memberOf, nested groups not
// followed) followed by its primary group (primaryGroupID within the domain's SID), listings are paged,
// and referrals are never chased. Attribute and class names come from LdapSettings.
//
// Each call opens its own connection and closes it; nothing is cached.

#include <string>
#include <string_view>
#include <vector>

#include "directory/directory.h"
#include "directory/ldap_settings.h"

namespace tessary {

class LdapDirectory final : public Directory {
 public:
  // `domain` is the short name of the domain that `settings` reaches.
  LdapDirectory(LdapSettings settings, std::string domain);

  std::vector<std::string> ListUserGroups(std::string_view domain, std::string_view user_name) override;
  std::vector<std::string> ListDomainObjects(std::string_view domain, DirectoryClass object_class) override;
  // SDomain from the settings, then Domain and Forest from the server's root entry (defaultNamingContext,
  // rootDomainNamingContext; else the base DN), then PDCEmulator and Native from the domain object
  // where the directory is Active Directory.
  void ReadDomainInfo(tInfo& info) override;

 private:
  bool IsOwnDomain(std::string_view domain) const;

  const LdapSettings settings_;
  const std::string domain_;
};

}  // namespace tessary
