#pragma once
// A directory kept in a plain text file: the users and groups of one domain and each user's direct
// groups. The file is parsed once and again only when it has changed: every call looks at its
// identity (device, inode, size, modification and change times), one stat, and reads it only when that
// differs from what was last read, so that edits are seen by the next call. A malformed file is
// remembered as such until it changes.
//
// Format (UTF-8 or ASCII, one declaration per line, names trimmed, case kept):
//
//   # A comment; blank lines are ignored too.
//   group Domain Users
//   group Sales
//   user alice: Domain Users, Sales     <- alice, a direct member of these groups, in this order
//   user bob                            <- bob, a member of no group
//
// Names are matched without regard to ASCII case and are unique among the users and among the
// groups; a membership must name a group declared somewhere in the file. Names cannot hold ":" or ",".

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "directory/directory.h"
#include "directory/directory_health.h"

namespace tessary {

struct FileDirectoryAccounts;

class FileDirectory final : public Directory {
 public:
  // `domain` is the short name of the domain the file describes; `health` (may be nullptr) hears when
  // the file cannot be read or parsed and when it can again, and must outlive this object.
  FileDirectory(std::string path, std::string domain, DirectoryHealthReporter* health = nullptr);
  ~FileDirectory() override;

  // A missing or unreadable file counts as an unreachable directory: no groups. A malformed file throws
  // EDirectoryError naming the line.
  std::vector<std::string> ListUserGroups(std::string_view domain, std::string_view user_name) override;
  // A missing, unreadable or malformed file throws EDirectoryError.
  std::vector<std::string> ListDomainObjects(std::string_view domain, DirectoryClass object_class) override;
  // SDomain only; throws when no domain is configured.
  void ReadDomainInfo(tInfo& info) override;
  // A local file only.
  bool fniMayWaitOnNetwork() const override { return false; }

 private:
  struct Snapshot;

  // The accounts as the file holds them now; nullptr when it cannot be read. Throws EDirectoryError
  // when it is malformed.
  std::shared_ptr<const FileDirectoryAccounts> Load();
  std::shared_ptr<const FileDirectoryAccounts> LoadChanged();  // Load without the health report
  bool IsOwnDomain(std::string_view domain) const;

  const std::string path_;
  const std::string domain_;
  DirectoryHealth health_;
  std::mutex mutex_;  // guards snapshot_
  std::unique_ptr<Snapshot> snapshot_;
};

}  // namespace tessary
