#include <stdlib.h>

#include "directory/directory.h"
#include "directory/directory_settings.h"
#include "directory/file_directory.h"
#include "directory/ldap_directory.h"

namespace tessary {

void fnInitDirectoryThread() {}

std::unique_ptr<Directory> fnOpenMachineDirectory() {
  return fnOpenDirectory(fnReadDirectorySettings(fnDirectorySettingsPath()));
}

std::unique_ptr<Directory> fnOpenDirectory(const DirectorySettings& settings) {
  if (settings.backend.empty()) return std::make_unique<FileDirectory>(std::string(), std::string());
  if (settings.backend == "file") {
    if (settings.file.empty()) throw EDirectoryError("The file directory needs the path of its directory file");
    return std::make_unique<FileDirectory>(settings.file, settings.domain);
  }
  if (settings.backend == "ldap") {
    if (settings.ldap.uri.empty() || settings.ldap.base_dn.empty()) {
      throw EDirectoryError("The LDAP directory needs its address and base DN");
    }
    // The Kerberos library takes the client keytab from the environment; set once, before any worker starts.
    if (settings.ldap.bind == LdapSettings::Bind::Gssapi && !settings.ldap.keytab.empty()) {
      ::setenv("KRB5_CLIENT_KTNAME", settings.ldap.keytab.c_str(), 1);
    }
    return std::make_unique<LdapDirectory>(settings.ldap, settings.domain);
  }
  throw EDirectoryError("Unknown directory backend \"" + settings.backend + "\"; expected \"file\" or \"ldap\"");
}

}  // namespace tessary
