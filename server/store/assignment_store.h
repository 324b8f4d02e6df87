#pragma once
// The assignment store: the table tlbNetDrive, in the SQLite file "netdrivebd.db3" of the system folder
// (the default) or in a PostgreSQL database (store_backend.h). The HTTP interface and the drive
// resolution reach the data only through this class; it keeps the rules both databases share: the
// values' checks, the sealing of passwords under the key file of the system folder, the log.
//
// Thread-safety: every operation may be called from any thread at any time.
// Errors: a failing operation throws EStoreError carrying the database's message; integer fields
// given as text that is empty or not -?[0-9]+ fail the same way before any statement runs.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/drive_assignment.h"
#include "server/store/store_backend.h"

namespace tessary {

class TArchivoLog;

class EStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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
  // The SQLite file's name in the system folder.
  static constexpr const char* kDatabaseFileName = "netdrivebd.db3";

  // `system_dir` ends in a separator; the database and its key file live there. Opens nothing yet.
  AssignmentStore(std::string system_dir, TArchivoLog& log, std::uint64_t wal_limit = kDefaultWalLimit);
  // The table in `backend`; the key file in `system_dir`. Opens nothing yet.
  AssignmentStore(std::string system_dir, std::unique_ptr<StoreBackend> backend, TArchivoLog& log);
  ~AssignmentStore();
  AssignmentStore(const AssignmentStore&) = delete;
  AssignmentStore& operator=(const AssignmentStore&) = delete;

  // Opens the database, creating it with the embedded schema "SQLDATA01" when missing, and logs
  // "Base de datos local abierto: <path>" (another database: its own line, StoreBackend::OpenedLine)
  // or "<class> error raised, con mensaje : <message>".
  // Never throws; after a failure every other operation throws EStoreError.
  //
  // Then loads the passwords' key, making one only while the store holds no sealed password. A key
  // that is missing, unreadable or not the one the sealed passwords open with is logged with how
  // to mend it; the store then stays open, but opening passwords (fnListActive, fnOpenActiveRows)
  // and storing a non-empty password throw EStoreError. No sealed value is touched, so putting the
  // right key back and opening the store again makes them all readable.
  void fnActivarAlmacenamiento();

  std::vector<DriveAssignment> fnListActive();
  // The rows of fnListActive as a cursor. Throws EStoreError.
  std::unique_ptr<ActiveRowCursor> fnOpenActiveRows();

  // What a logon gets, in this order: every row whose ndusername is `user_name`, whatever its
  // state (kOwn); then, for each of `group_names` in the order given, the enabled, undeleted rows
  // whose ndgroupname is that name (kGroup). Each run is in ascending netdriveid; names are compared
  // exactly. All of it is read in one unchanging view of the store, so a change made meanwhile is
  // seen whole or not at all. ndcuspass is always empty: a drive list never carries a password, so
  // the stored ones stay closed and one that does not open costs the user nothing. kGroup rows
  // carry no own-account fields either (ndcususr 0, ndcususer empty): a group record has none.
  // Throws EStoreError; an exception from `visit` ends the reading and reaches the caller.
  void fnReadLogonRows(std::string_view user_name, const std::vector<std::string>& group_names,
                       const LogonRowVisitor& visit);

  // The fields an add carries (kAssignmentSchema); the database gives the identity, the state
  // fields take the table's defaults. ndcuspass is sealed at rest (an empty one stays empty).
  void fnAddAssignment(const AssignmentValues& values);
  // Sets every field but the identity, in the row whose netdriveid is `netdriveid` (values'
  // own netdriveid is not read); no such row: nothing changes, no error.
  void fnUpdateAssignment(std::string_view netdriveid, const AssignmentValues& values);
  void fnDeleteAssignment(std::string_view netdriveid);
  void fnDeleteObject(std::string_view name);
  void fnClearStore();

  // Full path of the SQLite database file, where it is or would be.
  std::string DatabasePath() const;

  // Whether a logon's reading may wait on a network (a database server), so that it must not run on
  // a thread that others wait for.
  bool fniMayWaitOnNetwork() const;

  struct Impl;  // the store's connections; defined with the store's code

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tessary
