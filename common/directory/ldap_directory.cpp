/*
 * Answers questions about users, groups and the domain by turning them into LDAP lookups and
 * searches on pooled sessions. The public methods check the domain first, then run their requests
 * as a callback inside WithConnection, which borrows a session, reports the outcome to health_ and
 * repeats the callback once when a kept connection turns out to be lost. Group listing takes two
 * steps: the user's entry yields the DNs and the SID from which the group lookups are built.
 */
#include "directory/ldap_directory.h"

#include <charconv>
#include <optional>
#include <type_traits>
#include <utility>

#include "directory/ldap_filter.h"
#include "directory/ldap_session.h"
#include "directory/ldap_sid.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

// The class name is escaped because it comes from the settings: "group" gives (objectClass=group).
std::string ClassFilter(const std::string& object_class) {
  return "(objectClass=" + fnEscapeLdapFilterValue(object_class) + ")";
}

// The pointer leads into `entry` and is valid only as long as that entry is; null stands for a
// missing attribute as well as for one without values.
const std::string* FirstValue(const LdapEntry& entry, std::string_view attribute) {
  const auto& values = entry.Values(attribute);
  return values.empty() ? nullptr : &values.front();
}

bool HasClass(const LdapEntry& entry, std::string_view object_class) {
  for (const auto& value : entry.Values("objectClass")) {
    if (fnEqualsIgnoreAsciiCase(value, object_class)) return true;
  }
  return false;
}

// The lookup of the primary group of `user`, or nothing when the user has none.
std::optional<LdapLookup> PrimaryGroupLookup(const LdapSettings& settings, const LdapEntry& user) {
  if (settings.primary_group_attribute.empty()) return std::nullopt;
  const std::string* rid_text = FirstValue(user, settings.primary_group_attribute);
  const std::string* user_sid = FirstValue(user, settings.sid_attribute);
  // A user whose entry lacks either value is treated as having no primary group, not as an error.
  if (!rid_text || !user_sid) return std::nullopt;
  std::uint32_t rid = 0;
  const auto [end, error] = std::from_chars(rid_text->data(), rid_text->data() + rid_text->size(), rid);
  // The whole text must be a number that fits 32 bits: "513" passes, while "513x", "-1" and an
  // empty value throw.
  if (error != std::errc() || end != rid_text->data() + rid_text->size()) {
    throw EDirectoryError("The " + settings.primary_group_attribute + " of " + user.dn + " is not a number");
  }
  // The SID is binary, so each byte goes into the filter escaped: a RID of 513 ends it with
  // \01\02\00\00.
  return LdapLookup{settings.base_dn, "(&" + ClassFilter(settings.group_class) + "(" + settings.sid_attribute + "=" +
                                          fnEscapeLdapFilterBytes(fnSidInSameDomain(*user_sid, rid)) + "))"};
}

// The lookups of every group of `user`: its direct memberships in the directory's order, then its
// primary group.
std::vector<LdapLookup> GroupLookups(const LdapSettings& settings, const LdapEntry& user) {
  std::vector<LdapLookup> lookups;
  // The empty filter makes Lookup read the entry at `dn` itself instead of searching below it.
  for (const std::string& dn : user.Values(settings.member_of_attribute)) lookups.push_back(LdapLookup{dn, {}});
  if (auto primary = PrimaryGroupLookup(settings, user)) lookups.push_back(std::move(*primary));
  return lookups;
}

}  // namespace

LdapDirectory::LdapDirectory(LdapSettings settings, std::string domain, DirectoryHealthReporter* health)
    : settings_(std::move(settings)), domain_(std::move(domain)), pool_(settings_), health_(health) {}

// Runs `work` at most twice. The second run happens only if the first one failed on a session that
// came from the idle list and whose server connection was lost, so `work` must be able to start
// over. An error that is neither ELdapUnreachable nor ELdapOperationFailed, such as the pool's
// busy error, passes through without touching health_.
template <class Work>
auto LdapDirectory::WithConnection(Work&& work) {
  for (bool repeated = false;; repeated = true) {
    std::optional<LdapConnectionPool::Lease> session;
    try {
      session.emplace(pool_.Acquire());
    } catch (const ELdapUnreachable& error) {
      health_.Failing(error.what());
      throw;
    }
    try {
      // A void result cannot be held in a variable while health_ is told, hence the two branches.
      if constexpr (std::is_void_v<decltype(work(**session))>) {
        work(**session);
        health_.Working();
        return;
      } else {
        auto result = work(**session);
        health_.Working();
        return result;
      }
    } catch (const ELdapOperationFailed& error) {
      if (!repeated && session->Kept() && (*session)->Lost()) {
        // The other idle sessions may have been cut by the same event, so they are dropped too.
        // The lease in hand ends with this round of the loop, before the next Acquire.
        pool_.DropIdle();
        continue;
      }
      health_.Failing(error.what());
      throw;
    }
  }
}

bool LdapDirectory::IsOwnDomain(std::string_view domain) const {
  // A machine without a domain matches nothing, not even an empty argument.
  return !domain_.empty() && fnEqualsIgnoreAsciiCase(domain, domain_);
}

// An unknown domain, an unreachable directory and a user not found give an empty list. Once the
// user is found, failures are thrown; the pool's busy error is thrown in either case.
std::vector<std::string> LdapDirectory::ListUserGroups(std::string_view domain, std::string_view user_name) {
  if (!IsOwnDomain(domain)) return {};
  const LdapLookup user_lookup{settings_.base_dn, "(&" + ClassFilter(settings_.user_class) + "(" +
                                                      settings_.user_name_attribute + "=" +
                                                      fnEscapeLdapFilterValue(user_name) + "))"};
  std::vector<std::string> user_attributes{settings_.member_of_attribute, settings_.sid_attribute};
  if (!settings_.primary_group_attribute.empty()) user_attributes.push_back(settings_.primary_group_attribute);
  // objectClass is asked for because HasClass checks it on each group below.
  const std::vector<std::string> group_attributes{"objectClass", settings_.group_name_attribute};

  // Two round trips on one connection: the user, then all of its groups at once.
  std::optional<LdapEntry> user;
  std::vector<std::optional<LdapEntry>> groups;
  try {
    WithConnection([&](LdapSession& session) {
      user.reset();  // from an attempt on a connection found closed, if any
      user = std::move(session.Lookup({user_lookup}, user_attributes).front());
      if (user) groups = session.Lookup(GroupLookups(settings_, *user), group_attributes);
    });
  } catch (const ELdapOperationFailed&) {
    if (user) throw;
    // Reaching the directory and finding the user is what binding its object is to ADSI: a failure
    // before the user is found is a user that cannot be bound, not a failure while listing its groups.
    return {};
  } catch (const ELdapUnreachable&) {
    return {};
  }
  if (!user) return {};

  std::vector<std::string> names;
  for (const auto& group : groups) {
    if (!group) continue;  // gone, or in another domain: its name cannot be read
    if (!HasClass(*group, settings_.group_class)) {
      throw EDirectoryError(group->dn + " is listed among the groups of " + user->dn + " but is not a group");
    }
    if (const std::string* name = FirstValue(*group, settings_.group_name_attribute)) names.push_back(*name);
  }
  return names;
}

std::vector<std::string> LdapDirectory::ListDomainObjects(std::string_view domain, DirectoryClass object_class) {
  // Unlike ListUserGroups, a foreign domain is an error here, so an empty list means that nothing
  // matched.
  if (!IsOwnDomain(domain)) throw EDirectoryError("The domain \"" + std::string(domain) + "\" was not found");
  const bool users = object_class == DirectoryClass::User;
  const std::string& wanted_class = users ? settings_.user_class : settings_.group_class;
  const std::string& name_attribute = users ? settings_.user_name_attribute : settings_.group_name_attribute;
  // Computer and trust accounts are users in LDAP's eyes; their names end in "$".
  const std::string filter = users ? "(&" + ClassFilter(wanted_class) + "(!(" + name_attribute + "=*$)))"
                                   : ClassFilter(wanted_class);
  return WithConnection([&](LdapSession& session) {
    // The list is made inside the callback, so a repeated run starts empty and does not add names
    // twice.
    std::vector<std::string> names;
    session.Search(settings_.base_dn, filter, {name_attribute}, [&](const LdapEntry& entry) {
      if (const std::string* name = FirstValue(entry, name_attribute)) names.push_back(*name);
    });
    return names;
  });
}

// Fills `info` step by step, so a failure leaves the facts already written in place. SDomain needs
// no connection and is set first.
void LdapDirectory::ReadDomainInfo(tInfo& info) {
  if (domain_.empty()) throw EDirectoryError("This machine is in no domain");
  info.SDomain = domain_;

  WithConnection([&](LdapSession& session) {
    // The empty DN addresses the server's root entry, which names its own naming contexts.
    const auto root = session.ReadEntry("", {"defaultNamingContext", "rootDomainNamingContext"});
    const std::string* default_context = root ? FirstValue(*root, "defaultNamingContext") : nullptr;
    const std::string* forest_context = root ? FirstValue(*root, "rootDomainNamingContext") : nullptr;
    // Without a default context the configured base is used, and without a forest context the
    // domain counts as its own forest.
    info.Domain = default_context ? *default_context : settings_.base_dn;
    info.Forest = forest_context ? *forest_context : info.Domain;

    const auto domain_object = session.ReadEntry(info.Domain, {"fSMORoleOwner", "nTMixedDomain"});
    // When the domain object or one of its attributes is absent, PDCEmulator and Native keep the
    // values they had.
    if (!domain_object) return;
    if (const std::string* owner = FirstValue(*domain_object, "fSMORoleOwner")) info.PDCEmulator = *owner;
    if (const std::string* mixed = FirstValue(*domain_object, "nTMixedDomain")) info.Native = *mixed == "0";
  });
}

}  // namespace tessary
