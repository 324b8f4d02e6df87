#include "client/drive_layer.h"

#include <windows.h>
#include <winnetwk.h>

namespace tessary {

unsigned fnGetDriveType(const std::string& sRootPath) { return GetDriveTypeA(sRootPath.c_str()); }

std::uint32_t fnCancelConnection(const std::string& sLocalName) {
  return WNetCancelConnection2A(sLocalName.c_str(), CONNECT_UPDATE_PROFILE, TRUE);
}

std::uint32_t fnAddConnection(const std::string& sLocalName, const std::string& sRemoteName) {
  std::string localName = sLocalName;
  std::string remoteName = sRemoteName;
  NETRESOURCEA resource{};
  resource.dwType = RESOURCETYPE_DISK;
  resource.lpLocalName = localName.data();
  resource.lpRemoteName = remoteName.data();
  // No password and no user name: the connection uses the credentials of the user who runs us.
  return WNetAddConnection2A(&resource, nullptr, nullptr, CONNECT_UPDATE_PROFILE);
}

}  // namespace tessary
