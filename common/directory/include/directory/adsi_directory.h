#pragma once
// Windows: the machine's own domain through ADSI's WinNT provider, and its domain facts through
// ADSystemInfo. Every call binds anew; the calling thread must have run fnInitDirectoryThread.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "directory/directory.h"

struct IADs;
struct IADsContainer;

namespace tessary {

class AdsiDirectory final : public Directory {
 public:
  // Binds "WinNT://<domain>/<user_name>". A name that holds "/", "\", "," or NUL cannot be a Windows
  // account and would bind another object, so it finds no user.
  std::vector<std::string> ListUserGroups(std::string_view domain, std::string_view user_name) override;
  // Binds the container "WinNT://<domain>" filtered to "user" or "group".
  std::vector<std::string> ListDomainObjects(std::string_view domain, DirectoryClass object_class) override;
  // ADSystemInfo's facts in this order: PDCRoleOwner, SchemaRoleOwner, DomainDNSName, DomainShortName,
  // UserName, ComputerName, SiteName, ForestDNSName, IsNativeMode.
  void ReadDomainInfo(tInfo& info) override;
};

// Calls `visit` for each object of `container` that offers IADs, in enumeration order. Throws
// EDirectoryError when the enumerator cannot be built or a fetch fails; `visit`'s errors pass through.
void VisitContainerObjects(IADsContainer& container, const std::function<void(IADs&)>& visit);

}  // namespace tessary
