#pragma once
// Linux: which directory the programs use, from the directory settings file, an INI file whose
// [directory] section names the backend, the domain's short name and the backend's own keys (see the
// README, "Directory settings").

#include <memory>
#include <string>

#include "directory/directory.h"
#include "directory/ldap_settings.h"

namespace tessary {

struct DirectorySettings {
  std::string backend;  // "file" or "ldap"; empty: the machine is in no domain
  std::string domain;   // the domain's short name, as written in the file
  std::string file;     // backend "file": the directory file (file_directory.h)
  LdapSettings ldap;    // backend "ldap"
};

// $TESSARY_DIRECTORY_CONF when set and not empty, else /etc/tessary/directory.conf.
std::string fnDirectorySettingsPath();

// The domain's short name alone (key "domain", trimmed), whatever the other keys hold; empty
// when there is no file or no key. Throws EInOutError when the file is there but cannot be read.
std::string fnReadDirectoryDomain(const std::string& path);

// The settings in the file at `path`; a missing file gives empty settings (no domain). Relative paths
// in it are taken from the file's own folder. Throws
// EDirectoryError naming the key when a value cannot be used, EInOutError when the file is there
// but cannot be read.
DirectorySettings fnReadDirectorySettings(const std::string& path);

// The directory that `settings` describe; empty settings give a directory that knows no account.
// `health` as for fnOpenMachineDirectory. Throws EDirectoryError for an unknown backend or missing keys.
std::unique_ptr<Directory> fnOpenDirectory(const DirectorySettings& settings,
                                           DirectoryHealthReporter* health = nullptr);

}  // namespace tessary
