#pragma once
// The assignment store: the SQLite file "netdrivebd.db3" in the system folder with its one table
// tlbNetDrive. The HTTP interface and the drive resolution reach the data only through this class.
//
// Thread-safety: every operation may be called from any thread at any time.
// Errors: a failing operation throws EStoreError carrying the database's message; integer fields
// given as text that is empty or not -?[0-9]+ fail the same way before any statement runs.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/drive_assignment.h"

namespace tessary {

class TArchivoLog;

class EStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Column values as received from outside (query values), validated and bound by the store.
struct AssignmentValues {
  std::string ndtype;
  std::string ndusername;
  std::string ndgroupname;
  std::string ndletter;
  std::string ndpath;
  std::string ndcususr;
  std::string ndcususer;
  std::string ndcuspass;  // plain text; encrypted at rest by the store (an empty one stays empty)
  std::string ndenabled;  // used by fnUpdateAssignment only
  std::string nddeleted;  // used by fnUpdateAssignment only
};

// What a listing does with the stored ndcuspass: open it (a value that does not open fails the
// listing with EStoreError), or leave it closed and give empty text, for callers that never use it.
enum class PasswordField { kOpened, kLeftOut };

// Every active row, in fnListActive's order, read one at a time from one unchanging view of the
// store (changes made meanwhile are not seen), so that a long list never has to be held whole. Holds
// one of the store's reading connections until destroyed. Used by one thread at a time, not
// necessarily the same one.
class ActiveRowCursor {
 public:
  ~ActiveRowCursor();
  ActiveRowCursor(const ActiveRowCursor&) = delete;
  ActiveRowCursor& operator=(const ActiveRowCursor&) = delete;

  // The next row into `row`, its password opened; false when no row is left. The views stay valid
  // until the next call, the rewind or the end of the cursor. Throws EStoreError.
  bool fnNext(DriveAssignmentView& row);

  // Back before the first row of the same view. Throws EStoreError.
  void fnRewind();

 private:
  friend class AssignmentStore;
  struct State;
  explicit ActiveRowCursor(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

class AssignmentStore {
 public:
  // Beyond this size the write-ahead log is copied into the database and started anew by the next
  // write (see fnModify), whatever reads are running.
  static constexpr std::uint64_t kDefaultWalLimit = 4ull * 1024 * 1024;

  // `system_dir` ends in a separator; the database and its key file live there. Opens nothing yet.
  AssignmentStore(std::string system_dir, TArchivoLog& log, std::uint64_t wal_limit = kDefaultWalLimit);
  ~AssignmentStore();
  AssignmentStore(const AssignmentStore&) = delete;
  AssignmentStore& operator=(const AssignmentStore&) = delete;

  // Opens the database, creating it with the embedded schema "SQLDATA01" when missing, and logs
  // "Base de datos local abierto: <path>" or "<class> error raised, con mensaje : <message>".
  // Never throws; after a failure every other operation throws EStoreError.
  //
  // Then loads the passwords' key, making one only while the store holds no sealed password. A key
  // that is missing, unreadable or not the one the sealed passwords open with is logged with how
  // to mend it; the store then stays open, but opening passwords (fnListActive and listings with
  // PasswordField::kOpened) and storing a non-empty password throw EStoreError. No sealed value
  // is touched, so putting the right key back and opening the store again makes them all readable.
  void fnActivarAlmacenamiento();

  std::vector<DriveAssignment> fnListActive();
  // The rows of fnListActive as a cursor. Throws EStoreError.
  std::unique_ptr<ActiveRowCursor> fnOpenActiveRows();
  std::vector<DriveAssignment> fnListByUser(std::string_view user_name,
                                            PasswordField password = PasswordField::kOpened);
  std::vector<DriveAssignment> fnListActiveByGroup(std::string_view group_name,
                                                   PasswordField password = PasswordField::kOpened);

  void fnAddAssignment(const AssignmentValues& values);
  void fnUpdateAssignment(std::string_view netdriveid, const AssignmentValues& values);
  void fnDeleteAssignment(std::string_view netdriveid);
  void fnDeleteObject(std::string_view name);
  void fnClearStore();

  // Full path of the database file.
  std::string DatabasePath() const;

  struct Impl;  // the store's connections; defined with the store's code

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tessary
