/*
 * Turns the [directory] section of a settings file into a Directory. The file is read whole into a
 * Keys object, which looks up, trims and checks single values; these fill a DirectorySettings, and
 * fnOpenDirectory builds the backend it names. A wrong value is reported as an EDirectoryError
 * that names the setting, while a missing file is no error.
 */
#include "directory/directory_settings.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#include "directory/file_directory.h"
#include "directory/ldap_directory.h"
#include "settings/ini_file.h"
#include "system/file_contents.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

constexpr std::string_view kSection = "directory";

// The [directory] keys of one settings file.
class Keys {
 public:
  Keys(std::string content, std::filesystem::path folder) : content_(std::move(content)), folder_(std::move(folder)) {}

  // A path; a relative one is taken from the settings file's own folder.
  std::string Path(std::string_view key) const {
    // An empty text stays empty instead of becoming the folder, so callers can still test for a
    // path that was not given.
    const std::string text = Text(key);
    if (text.empty() || std::filesystem::path(text).is_absolute()) return text;
    return (folder_ / text).string();
  }

  // The default stands in where the lookup finds no value, and it is trimmed like a value from the
  // file.
  std::string Text(std::string_view key, std::string_view default_value = {}) const {
    return fnTrim(fnIniLookup(content_, kSection, key).value_or(std::string(default_value)));
  }

  // An absent key gives the default, which is not checked against the minimum. A present one must
  // parse: with a minimum of 1, both "0" and "ten" throw.
  int Integer(std::string_view key, int default_value, int minimum) const {
    const auto text = fnIniLookup(content_, kSection, key);
    if (!text) return default_value;
    const auto value = fnParseIniInteger(fnTrim(*text));
    if (!value || *value < minimum) {
      throw EDirectoryError("Directory setting " + std::string(key) + " must be a whole number of at least " +
                            std::to_string(minimum));
    }
    return *value;
  }

  // Letter case does not matter and an absent key means no. Other words throw, so a typing error
  // cannot silently switch a setting off.
  bool YesNo(std::string_view key) const {
    const std::string text = fnLowerAscii(Text(key, "no"));
    if (text == "yes" || text == "true" || text == "1") return true;
    if (text == "no" || text == "false" || text == "0") return false;
    throw EDirectoryError("Directory setting " + std::string(key) + " must be yes or no");
  }

 private:
  std::string content_;
  std::filesystem::path folder_;
};

// The initial values of LdapSettings serve as the defaults: each is passed to the lookup and comes
// back when the key is absent.
LdapSettings ReadLdapSettings(const Keys& keys) {
  LdapSettings ldap;
  ldap.uri = keys.Text("uri");
  ldap.base_dn = keys.Text("base_dn");
  ldap.start_tls = keys.YesNo("starttls");
  ldap.ca_file = keys.Path("ca_file");
  const std::string bind = fnLowerAscii(keys.Text("bind", "simple"));
  // "simple" sets nothing here and leaves the bind kind at its initial value.
  if (bind == "gssapi") {
    ldap.bind = LdapSettings::Bind::Gssapi;
  } else if (bind != "simple") {
    throw EDirectoryError("Directory setting bind must be simple or gssapi");
  }
  ldap.bind_dn = keys.Text("bind_dn");
  // The file settings go through Path, so they may be relative to the settings file; only the path
  // is stored here, the file is not opened.
  ldap.password_file = keys.Path("password_file");
  ldap.keytab = keys.Path("keytab");
  // A minimum of 1 keeps zero and negative numbers out of the time-outs, the page size and the
  // connection count.
  ldap.network_timeout_seconds = keys.Integer("network_timeout", ldap.network_timeout_seconds, 1);
  ldap.operation_timeout_seconds = keys.Integer("timeout", ldap.operation_timeout_seconds, 1);
  ldap.page_size = keys.Integer("page_size", ldap.page_size, 1);
  ldap.max_connections = keys.Integer("connections", ldap.max_connections, 1);
  ldap.user_class = keys.Text("user_class", ldap.user_class);
  ldap.group_class = keys.Text("group_class", ldap.group_class);
  ldap.user_name_attribute = keys.Text("user_name_attribute", ldap.user_name_attribute);
  ldap.group_name_attribute = keys.Text("group_name_attribute", ldap.group_name_attribute);
  ldap.member_of_attribute = keys.Text("member_of_attribute", ldap.member_of_attribute);
  ldap.primary_group_attribute = keys.Text("primary_group_attribute", ldap.primary_group_attribute);
  ldap.sid_attribute = keys.Text("sid_attribute", ldap.sid_attribute);
  return ldap;
}

// The [directory] keys of the settings file at `path`; nullopt when there is no file.
std::optional<Keys> fnReadKeys(const std::string& path) {
  std::optional<std::string> content = fnReadFileIfExists(path);
  if (!content) return std::nullopt;
  // The parent folder is the base for relative paths: with /etc/tessary/directory.conf,
  // "users.txt" means /etc/tessary/users.txt.
  return Keys(std::move(*content), std::filesystem::path(path).parent_path());
}

}  // namespace

std::string fnDirectorySettingsPath() {
  const char* configured = std::getenv("TESSARY_DIRECTORY_CONF");
  // A variable that is set but empty counts as not set.
  return (configured != nullptr && *configured != '\0') ? configured : "/etc/tessary/directory.conf";
}

// Looks at the one key only, so a wrong value elsewhere in the section does not stop it. No file
// and no domain both give an empty text.
std::string fnReadDirectoryDomain(const std::string& path) {
  const std::optional<Keys> keys = fnReadKeys(path);
  return keys ? keys->Text("domain") : "";
}

DirectorySettings fnReadDirectorySettings(const std::string& path) {
  const std::optional<Keys> keys = fnReadKeys(path);
  if (!keys) return {};
  DirectorySettings settings;
  // Lower-cased here because fnOpenDirectory compares the backend name exactly.
  settings.backend = fnLowerAscii(keys->Text("backend"));
  settings.domain = keys->Text("domain");
  settings.file = keys->Path("file");
  // The LDAP keys are checked for that backend alone; a bad page_size does not stop a file
  // directory.
  if (settings.backend == "ldap") settings.ldap = ReadLdapSettings(*keys);
  return settings;
}

// Checks that the chosen backend has what it needs before building it. `health` is handed on to
// the file and LDAP backends.
std::unique_ptr<Directory> fnOpenDirectory(const DirectorySettings& settings, DirectoryHealthReporter* health) {
  // No backend means a directory without a domain: it finds no groups for any user, and listing a
  // domain or reading its facts throws. Its empty path is not opened, since the domain test comes
  // first.
  if (settings.backend.empty()) return std::make_unique<FileDirectory>(std::string(), std::string());
  if (settings.backend == "file") {
    if (settings.file.empty()) throw EDirectoryError("The file directory needs the path of its directory file");
    return std::make_unique<FileDirectory>(settings.file, settings.domain, health);
  }
  if (settings.backend == "ldap") {
    if (settings.ldap.uri.empty() || settings.ldap.base_dn.empty()) {
      throw EDirectoryError("The LDAP directory needs its address and base DN");
    }
    // The Kerberos library takes the client keytab from the environment; set once, before any worker starts.
    if (settings.ldap.bind == LdapSettings::Bind::Gssapi && !settings.ldap.keytab.empty()) {
      ::setenv("KRB5_CLIENT_KTNAME", settings.ldap.keytab.c_str(), 1);
    }
    return std::make_unique<LdapDirectory>(settings.ldap, settings.domain, health);
  }
  throw EDirectoryError("Unknown directory backend \"" + settings.backend + "\"; expected \"file\" or \"ldap\"");
}

}  // namespace tessary
