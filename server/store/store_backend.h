#pragma once
// What the assignment store asks of the database that holds its table tlbNetDrive: the SQLite file
// (sqlite_store_backend.h, the default) or a PostgreSQL database (postgres_store_backend.h). Both
// give the same rows, in the same order, with the same bytes; the store's own rules (the values'
// checks, the sealing of passwords, the log) stay in AssignmentStore and are not repeated here.
//
// Thread-safety: every operation may be called from any thread at any time; a StoredRows by one
// thread at a time. Errors: every operation throws (EStoreUnreachable or any other std::exception);
// the store reports them as EStoreError. Nothing but fnOpen makes or changes the schema.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "protocol/drive_assignment.h"

namespace tessary {

// What a backend throws when its database cannot be reached at all: no connection could be made, or
// the one in use broke. Anything else it throws is about the operation itself. The store logs the
// database lost at the first and back at the next success (AssignmentStore).
class EStoreUnreachable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where a row of a logon's reading comes from: the user's own rows, or those of one of its groups.
enum class LogonRowSource { kOwn, kGroup };

// Hears the rows of a logon's reading one at a time; the views are valid only during the call.
using LogonRowVisitor = std::function<void(const DriveAssignmentView& row, LogonRowSource source)>;

// The values of a change, each for the parameter of its field's place in the record counted from 1
// (the identity's is 1): integers already parsed, the password already sealed.
using BoundValue = std::variant<std::int64_t, std::string>;
using BoundValues = std::vector<std::pair<int, BoundValue>>;

// The changes a store makes, with what each binds.
enum class StoreWrite {
  kAdd,           // the fields an add carries; the database gives the identity
  kUpdate,        // every field; the row named by the identity's value; none: nothing changes
  kDeleteOne,     // the identity's value
  kDeleteObject,  // parameter 1: rows naming it as user or group
  kClear,         // nothing bound
};

// Every active row of one unchanging view of the store, ascending by netdriveid, read a few at a time.
class StoredRows {
 public:
  virtual ~StoredRows() = default;
  // The next row's fields into `row` and its stored (sealed) password into `stored_password`; false
  // when none is left. The views stay valid until the next call, the rewind or the end of this.
  virtual bool fnNext(DriveAssignmentView& row, std::string_view& stored_password) = 0;
  // Back before the first row of the same view.
  virtual void fnRewind() = 0;
};

class StoreBackend {
 public:
  virtual ~StoreBackend() = default;

  // The line logged once the store is open; carries no password.
  virtual std::string OpenedLine() const = 0;

  // Connects, making the schema when it is missing and checking it when it is there; a second call
  // after a success does nothing. Only this makes anything on disk or in the database.
  virtual void fnOpen() = 0;

  // Every non-empty stored password, to check the key against. Needs fnOpen.
  virtual std::vector<std::string> fnStoredPasswords() = 0;

  // The active rows (ndenabled=1, nddeleted=0) with their stored passwords.
  virtual std::unique_ptr<StoredRows> fnOpenActiveRows() = 0;

  // As AssignmentStore::fnReadLogonRows: the user's own rows, then each group's enabled, undeleted
  // rows, in one view; the secret and, for group rows, the own-account fields left out.
  virtual void fnReadLogonRows(std::string_view user_name, const std::vector<std::string>& group_names,
                               const LogonRowVisitor& visit) = 0;

  // Makes `write` with `values`; committed when it returns.
  virtual void fnWrite(StoreWrite write, const BoundValues& values) = 0;

  // Whether reading may wait on a network (a database server) rather than only on a local file.
  virtual bool fniMayWaitOnNetwork() const { return false; }
};

}  // namespace tessary
