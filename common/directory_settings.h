#pragma once
// Which directory the programs use, as the directory settings file describes it.

#include <memory>
#include <string>

#include "common/directory.h"
#include "common/ldap_settings.h"

namespace tessary {

struct DirectorySettings {
  std::string backend;  // "file" or "ldap"; empty: the machine is in no domain
  std::string domain;   // the domain's short name, as written in the file
  std::string file;     // backend "file": the directory file (file_directory.h)
  LdapSettings ldap;    // backend "ldap"
};

// The directory that `settings` describe. Windows always answers with the machine's own domain
// through ADSI. Linux: an empty backend gives a directory that knows no account. Throws
// EDirectoryError for an unknown backend or settings it cannot use.
std::unique_ptr<Directory> fnOpenDirectory(const DirectorySettings& settings);

}  // namespace tessary
