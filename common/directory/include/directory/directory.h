#pragma once
// The system's window onto the domain's directory: the account names of a domain, the groups of one
// user, and the machine's domain facts. Backends: a plain directory file (file_directory.h), LDAP on
// Linux (ldap_directory.h) and ADSI's WinNT provider on Windows (adsi_directory.h). The programs
// open theirs with fnOpenMachineDirectory.
//
// Thread-safety: the listing operations of every backend may run at the same time on different
// threads; each call reaches the directory anew. Call fnInitDirectoryThread once on a thread before
// its first directory call.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

class DirectoryHealthReporter;

// The directory could be reached but failed while answering, or answered something it must not.
class EDirectoryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The kinds of account that ListDomainObjects lists.
enum class DirectoryClass { User, Group };

// The machine's domain facts. Names and meanings follow ADSI's ADSystemInfo; Domain and Forest are
// in the "DC=" form (TNTADS2::CorrectDomain). A backend leaves empty what its directory does not offer.
struct tInfo {
  std::string PDCEmulator;
  std::string Schema;
  std::string Domain;
  std::string SDomain;  // the domain's short (NetBIOS) name
  std::string Forest;
  std::string Machine;
  bool Native = false;
  std::string Site;
  std::string Username;
};

class Directory {
 public:
  virtual ~Directory() = default;

  // The groups the directory lists for the account `user_name` of `domain`: direct memberships only,
  // in the directory's order, spelled as the directory spells them (no trimming, no case change, no
  // sorting, no de-duplication). Returns an empty list, without error, when the user cannot be found:
  // an unknown name, an empty or foreign domain, an unreachable directory. Throws EDirectoryError when
  // listing the groups of a found user fails or one of its memberships is not a group.
  virtual std::vector<std::string> ListUserGroups(std::string_view domain, std::string_view user_name) = 0;

  // Every account name of `object_class` in `domain`, in the directory's order. Throws EDirectoryError
  // when the domain cannot be reached or the listing fails.
  virtual std::vector<std::string> ListDomainObjects(std::string_view domain, DirectoryClass object_class) = 0;

  // Fills `info` field by field, each as soon as it is known. Throws EDirectoryError when a fact
  // cannot be read; the fields filled before then keep their new values.
  virtual void ReadDomainInfo(tInfo& info) = 0;

  // Whether ListUserGroups may wait on another machine. One that never does (a local file, a
  // directory that only refuses) may be asked on threads that must not be held up.
  virtual bool fniMayWaitOnNetwork() const { return true; }
};

// The directory this machine uses: on Windows its own domain through ADSI; elsewhere the one the
// directory settings file names (directory_settings.h). `health` (may be nullptr; must outlive the
// directory) hears when the directory starts failing and when it works again; ADSI cannot tell an
// unreachable domain from an unknown user, so on Windows it hears nothing. Throws EDirectoryError (or
// EInOutError for an unreadable settings file) when the settings cannot be used.
std::unique_ptr<Directory> fnOpenMachineDirectory(DirectoryHealthReporter* health = nullptr);

// A directory whose every call throws EDirectoryError(`reason`): what a program uses when its
// directory settings cannot be used, so that no answer claims a user has no groups.
std::unique_ptr<Directory> fnUnusableDirectory(std::string reason);

// Prepares the calling thread for directory calls (COM on Windows, nothing elsewhere). Idempotent.
void fnInitDirectoryThread();

}  // namespace tessary
