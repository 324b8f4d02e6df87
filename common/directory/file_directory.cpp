/*
 * Serves users, groups and memberships from a text file. Each query first tests the domain, then
 * calls Load, which gives the parsed accounts and reports the outcome to the health record.
 * LoadChanged compares the file's identity with that of the last snapshot and parses again only
 * when they differ. The snapshot is shared by all callers under mutex_, while the accounts it
 * holds are immutable and may be used after the lock is gone.
 */
#include "directory/file_directory.h"

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <utility>

#include "text/text_rules.h"

namespace tessary {

struct FileDirectoryAccounts {
  struct User {
    std::string name;
    std::vector<std::size_t> groups;  // indexes into `groups`, in the file's order
  };
  // Both lists keep the file's order and spelling; the maps serve the lookups without regard to
  // ASCII case. A position in a list must not change once it is in a map or in User::groups.
  std::vector<User> users;
  std::vector<std::string> groups;
  std::map<std::string, std::size_t> user_index;   // lower-cased name -> index into users
  std::map<std::string, std::size_t> group_index;  // lower-cased name -> index into groups
};

// What tells one version of the file from another without reading it.
struct FileIdentity {
  dev_t device = 0;
  // A file replaced by renaming another over it shows here, even with equal size and modification
  // time.
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  // The status-change time also moves when a program sets the modification time back.
  timespec changed{};

  explicit FileIdentity(const struct stat& status)
      : device(status.st_dev),
        inode(status.st_ino),
        size(status.st_size),
        modified(status.st_mtim),
        changed(status.st_ctim) {}

  bool operator==(const FileIdentity& other) const {
    const auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
    return device == other.device && inode == other.inode && size == other.size && same(modified, other.modified) &&
           same(changed, other.changed);
  }
};

// The parsed file, or why it could not be parsed, together with the identity of what was read.
struct FileDirectory::Snapshot {
  FileIdentity identity;
  std::shared_ptr<const FileDirectoryAccounts> accounts;  // nullptr when the file is malformed
  std::string error;                                      // why it is malformed
};

namespace {

[[noreturn]] void ThrowAt(const std::string& path, int line_number, const std::string& what) {
  throw EDirectoryError("Directory file " + path + " line " + std::to_string(line_number) + ": " + what);
}

// Splits at commas and drops empty parts: "staff, ,sales," gives "staff" and "sales". Order and
// repeated names are kept.
std::vector<std::string> SplitNames(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    const auto comma = list.find(',');
    // Without a further comma the length is npos and substr takes all that is left.
    std::string name = fnTrim(list.substr(0, comma));
    if (!name.empty()) names.push_back(std::move(name));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return names;
}

// A user as read, with the groups still as names. The line number is kept so that an unknown group
// can be reported where it was named.
struct ParsedUser {
  std::string name;
  std::vector<std::string> group_names;
  int line_number = 0;
};

// Declares `name` in `index` (users or groups) after checking that it is new there.
void Declare(const std::string& name, std::map<std::string, std::size_t>& index, std::size_t position,
             const std::string& path, int line_number) {
  if (name.empty()) ThrowAt(path, line_number, "a name is missing");
  // Both characters are separators in a user line, so a group with one in its name could not be
  // referred to.
  if (name.find_first_of(":,") != std::string::npos) ThrowAt(path, line_number, "a name holds \":\" or \",\"");
  // The key is lower-cased, so "Staff" and "staff" count as the same name. emplace leaves the
  // first entry alone and reports false.
  if (!index.emplace(fnLowerAscii(name), position).second) {
    ThrowAt(path, line_number, "\"" + name + "\" is declared twice");
  }
}

// Reads the lines once, then resolves the memberships. For "user anna: staff, sales" the keyword
// is "user", the name "anna" and the group names "staff" and "sales". The first wrong line throws,
// so a file is taken whole or not at all.
std::shared_ptr<const FileDirectoryAccounts> Parse(std::istream& in, const std::string& path) {
  auto accounts = std::make_shared<FileDirectoryAccounts>();
  std::vector<ParsedUser> users;
  std::string raw;
  int line_number = 0;
  while (std::getline(in, raw)) {
    ++line_number;
    const std::string line = fnTrim(raw);
    if (line.empty() || line.front() == '#') continue;
    const auto blank = line.find_first_of(" \t");
    const std::string keyword = line.substr(0, blank);
    const std::string rest = blank == std::string::npos ? std::string() : fnTrim(line.substr(blank));
    if (keyword == "group") {
      // The size before push_back is the position the new entry will get, so Declare has to come
      // first.
      Declare(rest, accounts->group_index, accounts->groups.size(), path, line_number);
      accounts->groups.push_back(rest);
    } else if (keyword == "user") {
      const auto colon = rest.find(':');
      // Without a colon the whole rest is the name, and the user has no groups.
      ParsedUser user{fnTrim(rest.substr(0, colon)), {}, line_number};
      if (colon != std::string::npos) user.group_names = SplitNames(std::string_view(rest).substr(colon + 1));
      Declare(user.name, accounts->user_index, accounts->users.size(), path, line_number);
      accounts->users.push_back({user.name, {}});
      // Pushed together with accounts->users, so the same index means the same user in both lists
      // below.
      users.push_back(std::move(user));
    } else {
      ThrowAt(path, line_number, "expected \"user\" or \"group\", found \"" + keyword + "\"");
    }
  }
  // getline also stops on a read error; without this test the part read so far would pass for the
  // whole file.
  if (in.bad()) throw EDirectoryError("Directory file " + path + " could not be read");
  // Memberships may name groups declared further down, so they are resolved once all names are known.
  for (std::size_t i = 0; i < users.size(); ++i) {
    for (const std::string& group_name : users[i].group_names) {
      const auto found = accounts->group_index.find(fnLowerAscii(group_name));
      if (found == accounts->group_index.end()) {
        ThrowAt(path, users[i].line_number, "\"" + group_name + "\" is not a declared group");
      }
      accounts->users[i].groups.push_back(found->second);
    }
  }
  return accounts;
}

}  // namespace

FileDirectory::FileDirectory(std::string path, std::string domain, DirectoryHealthReporter* health)
    : path_(std::move(path)), domain_(std::move(domain)), health_(health) {}

// Defined here, where Snapshot is a complete type and can be destroyed.
FileDirectory::~FileDirectory() = default;

// Three outcomes: the accounts, nullptr when the file cannot be reached or opened, or an
// EDirectoryError when its content is refused. The last two are both recorded as failing, and
// callers must test for nullptr.
std::shared_ptr<const FileDirectoryAccounts> FileDirectory::Load() {
  try {
    auto accounts = LoadChanged();
    if (accounts) {
      health_.Working();
    } else {
      health_.Failing("Directory file " + path_ + " could not be read");
    }
    return accounts;
  } catch (const EDirectoryError& error) {
    health_.Failing(error.what());
    throw;
  }
}

std::shared_ptr<const FileDirectoryAccounts> FileDirectory::LoadChanged() {
  struct stat status {};
  if (::stat(path_.c_str(), &status) != 0) return nullptr;

  // Held while parsing too, so threads that meet a changed file wait for one parse instead of each
  // doing their own.
  std::lock_guard lock(mutex_);
  if (!snapshot_ || !(snapshot_->identity == FileIdentity(status))) {
    // The identity was taken before reading, so a change made while the file is read shows next time.
    std::ifstream in(path_, std::ios::binary);
    // The old snapshot stays in place but is not handed out; the next call tries the file again.
    if (!in) return nullptr;
    auto snapshot = std::make_unique<Snapshot>(Snapshot{FileIdentity(status), nullptr, {}});
    try {
      snapshot->accounts = Parse(in, path_);
    } catch (const EDirectoryError& error) {
      // The error is kept with the identity, so an unchanged malformed file is not parsed again
      // but throws the same message on each call.
      snapshot->error = error.what();
    }
    snapshot_ = std::move(snapshot);
  }
  if (!snapshot_->accounts) throw EDirectoryError(snapshot_->error);
  // The caller shares ownership, so its accounts stay alive when another thread replaces the
  // snapshot.
  return snapshot_->accounts;
}

bool FileDirectory::IsOwnDomain(std::string_view domain) const {
  // With no domain set, nothing matches, not even an empty `domain`.
  return !domain_.empty() && fnEqualsIgnoreAsciiCase(domain, domain_);
}

// A foreign domain, an unreadable file and an unknown user all give an empty list; a malformed
// file throws from Load. The names come in the order of the user's line, spelled as the group was
// declared.
std::vector<std::string> FileDirectory::ListUserGroups(std::string_view domain, std::string_view user_name) {
  if (!IsOwnDomain(domain)) return {};
  const auto accounts = Load();
  if (!accounts) return {};
  const auto found = accounts->user_index.find(fnLowerAscii(user_name));
  if (found == accounts->user_index.end()) return {};
  std::vector<std::string> groups;
  for (const std::size_t group : accounts->users[found->second].groups) groups.push_back(accounts->groups[group]);
  return groups;
}

// Here a foreign domain or an unreadable file throws, so that neither can be taken for a domain
// without objects.
std::vector<std::string> FileDirectory::ListDomainObjects(std::string_view domain, DirectoryClass object_class) {
  if (!IsOwnDomain(domain)) throw EDirectoryError("The domain \"" + std::string(domain) + "\" was not found");
  const auto accounts = Load();
  if (!accounts) throw EDirectoryError("Directory file " + path_ + " could not be read");
  if (object_class == DirectoryClass::Group) return accounts->groups;
  std::vector<std::string> users;
  for (const auto& user : accounts->users) users.push_back(user.name);
  return users;
}

void FileDirectory::ReadDomainInfo(tInfo& info) {
  if (domain_.empty()) throw EDirectoryError("This machine is in no domain");
  // The one fact this backend knows; the other fields of `info` are left as they were.
  info.SDomain = domain_;
}

}  // namespace tessary
