#include "server/store/assignment_store.h"

#include <charconv>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "server/store/group_rows_cache.h"
#include "server/store/password_cipher.h"
#include "server/store/password_key.h"
#include "server/store/reading_connections.h"
#include "server/store/sqlite_database.h"
#include "settings/resources.h"
#include "system/archivo_log.h"
#include "system/errors.h"
#include "system/private_file.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

constexpr const char* kDatabaseFileName = "netdrivebd.db3";
constexpr std::string_view kSchemaResource = "SQLDATA01";
constexpr int kBusyTimeoutMs = 5000;

constexpr const AssignmentColumn& kIdentity = kAssignmentSchema[fnFieldPlace("netdriveid")];

// The columns of every field in table order, as fnViewRow reads them, with NULL in place of each one
// `left_out` names: a logon's statements give NULL for what a drive list never carries, rather than
// copy it out of the row (an integer column read as NULL is 0).
template <typename LeftOut>
std::string fnSelectList(LeftOut left_out) {
  std::string list;
  for (const AssignmentColumn& column : kAssignmentSchema) {
    if (!list.empty()) list += ", ";
    list += left_out(column) ? std::string_view("NULL") : column.column;
  }
  return list;
}

// A field's value is bound to the parameter of its place in the record, counted from 1.
int fnParameterIndexOf(const AssignmentColumn& column) { return static_cast<int>(fnPlaceOf(column)) + 1; }
std::string fnParameterOf(const AssignmentColumn& column) { return "?" + std::to_string(fnParameterIndexOf(column)); }

// The statements made from the schema: the row's fields in their order; the columns an add or an
// edit sets, each bound to its field's parameter (fnCheckValues).
struct SchemaStatements {
  SchemaStatements() {
    const auto none = [](const AssignmentColumn&) { return false; };
    const auto secret = [](const AssignmentColumn& column) { return column.secret; };
    const auto not_in_group_record = [](const AssignmentColumn& column) { return !column.in_group_record; };
    select_active =
        "SELECT " + fnSelectList(none) + " FROM tlbNetDrive WHERE (ndenabled=1) AND (nddeleted=0) ORDER BY netdriveid";
    select_by_user =
        "SELECT " + fnSelectList(secret) + " FROM tlbNetDrive WHERE ndusername=?1 ORDER BY netdriveid";
    select_active_by_group = "SELECT " + fnSelectList(not_in_group_record) +
                             " FROM tlbNetDrive WHERE (ndgroupname=?1) AND (ndenabled=1) AND (nddeleted=0) "
                             "ORDER BY netdriveid";
    std::string columns;
    std::string parameters;
    std::string assignments;
    for (const AssignmentColumn& column : kAssignmentSchema) {
      if (column.role == FieldRole::kIdentity) continue;
      const std::string parameter = fnParameterOf(column);
      if (fniCarries(AssignmentChange::kAdd, column)) {
        columns += (columns.empty() ? "" : ", ") + std::string(column.column);
        parameters += (parameters.empty() ? "" : ", ") + parameter;
      }
      assignments += (assignments.empty() ? "" : ", ") + std::string(column.column) + "=" + parameter;
    }
    insert = "INSERT INTO tlbNetDrive (" + columns + ") VALUES (" + parameters + ")";
    update = "UPDATE tlbNetDrive SET " + assignments + " WHERE netdriveid=" + fnParameterOf(kIdentity);
  }

  std::string select_active;
  std::string select_by_user;
  std::string select_active_by_group;
  std::string insert;
  std::string update;
};

// Made once and kept for the process: the reading connections keep their prepared statements by them.
const SchemaStatements& fnStatements() {
  static const SchemaStatements statements;
  return statements;
}

constexpr std::string_view kDeleteOne = "DELETE FROM tlbNetDrive WHERE netdriveid=?1";
constexpr std::string_view kDeleteObject = "DELETE FROM tlbNetDrive WHERE (ndusername=?1) OR (ndgroupname=?1)";
constexpr std::string_view kDeleteAll = "DELETE FROM MAIN.[tlbNetDrive]";
// An integer field as received: an optional minus sign and decimal digits, within 64 bits.
std::int64_t fnParseInteger(std::string_view field, std::string_view text) {
  const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
  const bool well_formed =
      !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
  std::int64_t value = 0;
  if (well_formed) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end == text.data() + text.size()) return value;
  }
  throw EStoreError("The value of " + std::string(field) + " is not a valid integer");
}

// The values `change` carries, checked and ready to bind: the integers parsed, the secret sealed.
// Throws EStoreError before anything runs.
class CheckedValues {
 public:
  CheckedValues(const AssignmentValues& values, AssignmentChange change, const PasswordKey& key) {
    // Every integer first: a value that is not one fails before the password is sealed.
    fnForEachField(values, [&](const AssignmentColumn& column, const std::string& text) {
      if (fniCarries(change, column) && column.kind != FieldKind::kText) {
        bound_.emplace_back(fnParameterIndexOf(column), fnParseInteger(column.column, text));
      }
    });
    fnForEachField(values, [&](const AssignmentColumn& column, const std::string& text) {
      if (fniCarries(change, column) && column.kind == FieldKind::kText) {
        bound_.emplace_back(fnParameterIndexOf(column), column.secret ? key.fnSeal(text) : text);
      }
    });
  }

  void fnBind(SqliteStatement& statement) const {
    for (const auto& [parameter, value] : bound_) {
      if (const std::int64_t* number = std::get_if<std::int64_t>(&value)) {
        statement.fnBindInt64(parameter, *number);
      } else {
        statement.fnBindText(parameter, std::get<std::string>(value));
      }
    }
  }

 private:
  std::vector<std::pair<int, std::variant<std::int64_t, std::string>>> bound_;
};

std::optional<std::int64_t> fnNullableInteger(const SqliteStatement& row, int column) {
  if (row.fniIsNull(column)) return std::nullopt;
  return row.fnColumnInt64(column);
}

void fnReadColumn(const SqliteStatement& row, int column, std::int64_t& value) { value = row.fnColumnInt64(column); }
void fnReadColumn(const SqliteStatement& row, int column, std::optional<std::int64_t>& value) {
  value = fnNullableInteger(row, column);
}
void fnReadColumn(const SqliteStatement& row, int column, std::string_view& value) { value = row.fnColumnView(column); }

constexpr int kPasswordColumn = static_cast<int>(fnFieldPlace("ndcuspass"));

// The current row as views into the statement's columns, valid until it steps or resets; the
// stored password is left out, for the caller to open or leave closed.
DriveAssignmentView fnViewRow(const SqliteStatement& row) {
  DriveAssignmentView view;
  fnForEachField(view, [&](const AssignmentColumn& column, auto& value) {
    if (!column.secret) fnReadColumn(row, static_cast<int>(fnPlaceOf(column)), value);
  });
  return view;
}

// Runs one store operation; whatever fails inside reaches the caller as EStoreError.
template <typename Operation>
auto fnGuarded(Operation&& operation) {
  try {
    return operation();
  } catch (const EStoreError&) {
    throw;
  } catch (const std::exception& error) {
    throw EStoreError(error.what());
  }
}

// Sets up the writing connection. The write-ahead log lets reads run beside a write; this is also
// the first real read of the file, so a file that is not a database fails here rather than at the
// first request. synchronous=FULL syncs the log at every commit: with NORMAL a power loss could take
// back the last commits, which were already acknowledged. journal_size_limit cuts the log file
// back to `wal_limit` whenever it starts anew.
void fnSetUpWriter(SqliteDatabase& database, std::uint64_t wal_limit) {
  database.fnExecute("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA journal_size_limit=" +
                     std::to_string(wal_limit));
}

std::unique_ptr<SqliteDatabase> fnCreateDatabase(const std::string& path, std::uint64_t wal_limit) {
  // Made private before SQLite opens it; its write-ahead log and shared memory files take the
  // database file's mode.
  if (!fnCreatePrivateFile(path)) throw EStoreError(path + " appeared while it was being created");
  std::unique_ptr<SqliteDatabase> database;
  try {
    database = std::make_unique<SqliteDatabase>(path, kBusyTimeoutMs);
    fnSetUpWriter(*database, wal_limit);
    database->fnExecute(fnTrim(fnLoadResourceText(kSchemaResource)));
    return database;
  } catch (...) {
    // A half-made file would be opened as it is at the next start; leave none behind.
    database.reset();
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ignored);
    throw;
  }
}

}  // namespace

struct AssignmentStore::Impl {
  Impl(std::string dir, TArchivoLog& log_file, std::uint64_t wal_size_limit)
      : system_dir(std::move(dir)),
        log(log_file),
        wal_limit(wal_size_limit),
        readers(DatabasePath(), kBusyTimeoutMs) {}

  // The connections and the key of an open store; they stay until the store is destroyed.
  struct Open {
    SqliteDatabase& writer;
    PasswordKey key;
  };
  Open fnOpened() {
    const std::lock_guard<std::mutex> lock(mutex);
    if (!writer) throw EStoreError(failure);
    return Open{*writer, PasswordKey{cipher.get(), key_problem}};
  }

  // Runs `bind` on the prepared `sql` and executes it on the one writing connection.
  template <typename Bind>
  void fnModify(std::string_view sql, Bind&& bind) {
    fnGuarded([&] {
      const Open open = fnOpened();
      const std::lock_guard<std::mutex> lock(writer_mutex);
      SqliteStatement statement = open.writer.fnPrepare(sql);
      bind(statement);
      statement.fnStep();
      fnBoundWriteAheadLog(open.writer);
    });
  }

  // SQLite's own checkpoint after a commit never waits for readers, so reads that keep overlapping
  // keep it from ever starting the log anew, and the log grows without end. Beyond `wal_limit` the
  // writer therefore copies the whole log into the database and truncates it, waiting up to the
  // busy time-out for reads still using older pages (new reads then use the database file alone).
  // The write itself is already committed: a checkpoint that fails or still finds a reader is tried
  // again after the next write. Called under writer_mutex.
  void fnBoundWriteAheadLog(SqliteDatabase& database) const noexcept {
    std::error_code unknown;
    const std::uintmax_t size = std::filesystem::file_size(DatabasePath() + "-wal", unknown);
    if (unknown || size <= wal_limit) return;
    try {
      database.fnExecute("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (const std::exception&) {
    }
  }

  std::string DatabasePath() const { return system_dir + kDatabaseFileName; }

  // Opens the database and loads the key. Returns a line for the log when the key is not usable,
  // else empty text.
  std::string fnOpenFiles() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      if (writer) return "";  // already open; connections in use stay valid
    }
    const std::string path = DatabasePath();
    std::error_code unknown;  // a path that cannot be examined fails at the creation below
    std::unique_ptr<SqliteDatabase> database;
    if (std::filesystem::exists(path, unknown)) {
      database = std::make_unique<SqliteDatabase>(path, kBusyTimeoutMs);
      fnSetUpWriter(*database, wal_limit);
    } else {
      database = fnCreateDatabase(path, wal_limit);
    }
    KeyState key = fnLoadKey(*database, system_dir);
    const std::lock_guard<std::mutex> lock(mutex);
    cipher = std::move(key.cipher);
    key_problem = key.problem;
    writer = std::move(database);
    return fnKeyRepairText(key, system_dir);
  }

  const std::string system_dir;
  TArchivoLog& log;
  const std::uint64_t wal_limit;

  std::mutex mutex;  // guards the four members below
  std::string failure = "The local database is not open";
  std::unique_ptr<PasswordCipher> cipher;  // null when no key could be loaded
  std::string key_problem;                 // empty when the key is there and right
  std::unique_ptr<SqliteDatabase> writer;  // null until the store is open; used under writer_mutex

  std::mutex writer_mutex;  // one modifying statement at a time

  ReadingConnectionPool readers;
};

struct ActiveRowCursor::State {
  explicit State(AssignmentStore::Impl& impl)
      : opener(impl.fnOpened().key.fnOpener()),
        reader(impl.readers),
        transaction(reader),  // for the cursor's life: every pass sees the same rows
        statement(&reader.fnStatement(fnStatements().select_active)) {}

  PasswordOpener opener;
  PooledReader reader;
  ReadTransaction transaction;
  SqliteStatement* statement;
  bool at_end = false;
  std::string password;  // the current row's, opened
};

ActiveRowCursor::ActiveRowCursor(std::unique_ptr<State> state) : state_(std::move(state)) {}

ActiveRowCursor::~ActiveRowCursor() = default;

bool ActiveRowCursor::fnNext(DriveAssignmentView& row) {
  return fnGuarded([&] {
    // Stepping past the end would start the statement over.
    if (state_->at_end) return false;
    if (!state_->statement->fnStep()) {
      state_->at_end = true;
      return false;
    }
    row = fnViewRow(*state_->statement);
    state_->opener.fnOpen(state_->statement->fnColumnView(kPasswordColumn), state_->password);
    row.ndcuspass = state_->password;
    return true;
  });
}

void ActiveRowCursor::fnRewind() {
  fnGuarded([&] {
    state_->statement->fnReset();
    state_->at_end = false;
  });
}

AssignmentStore::AssignmentStore(std::string system_dir, TArchivoLog& log, std::uint64_t wal_limit)
    : impl_(std::make_unique<Impl>(std::move(system_dir), log, wal_limit)) {}

AssignmentStore::~AssignmentStore() = default;

std::string AssignmentStore::DatabasePath() const { return impl_->DatabasePath(); }

void AssignmentStore::fnActivarAlmacenamiento() {
  std::string line;
  std::string key_report;
  try {
    key_report = impl_->fnOpenFiles();
    line = "Base de datos local abierto: " + DatabasePath();
  } catch (const std::exception& error) {
    {
      const std::lock_guard<std::mutex> lock(impl_->mutex);
      impl_->failure = std::string("The local database could not be opened: ") + error.what();
    }
    line = fnErrorClassName(error) + " error raised, con mensaje : " + error.what();
  }
  // A log that cannot be written has nowhere to report it; the store's state stands.
  if (impl_->log.fnTryAddToLog(line) && !key_report.empty()) impl_->log.fnTryAddToLog(key_report);
}

std::vector<DriveAssignment> AssignmentStore::fnListActive() {
  const std::unique_ptr<ActiveRowCursor> cursor = fnOpenActiveRows();
  std::vector<DriveAssignment> rows;
  for (DriveAssignmentView row; cursor->fnNext(row);) rows.push_back(fnAssignmentOf(row));
  return rows;
}

std::unique_ptr<ActiveRowCursor> AssignmentStore::fnOpenActiveRows() {
  return fnGuarded([&] {
    return std::unique_ptr<ActiveRowCursor>(new ActiveRowCursor(std::make_unique<ActiveRowCursor::State>(*impl_)));
  });
}

void AssignmentStore::fnReadLogonRows(std::string_view user_name, const std::vector<std::string>& group_names,
                                      const LogonRowVisitor& visit) {
  fnGuarded([&] {
    impl_->fnOpened();  // a store that is not open fails here
    // One connection and one transaction for all the statements: a logon in many groups would
    // otherwise take and release the file's read lock once per group. One statement alone reads
    // one view already and needs none. A group's rows are read once per state of the store and
    // connection: later logons take them from the connection's cache.
    PooledReader reader(impl_->readers);
    std::optional<ReadTransaction> transaction;
    if (!group_names.empty()) transaction.emplace(reader);
    GroupRowsCache* cache = group_names.empty() ? nullptr : &reader.fnGroupRows();
    SqliteStatement& own = reader.fnStatement(fnStatements().select_by_user);
    own.fnBindText(1, user_name);
    while (own.fnStep()) visit(fnViewRow(own), LogonRowSource::kOwn);
    for (const std::string& name : group_names) {
      const std::vector<DriveAssignment>* rows = cache->fnFind(name);
      std::vector<DriveAssignment> read;
      if (rows == nullptr) {
        SqliteStatement& group = reader.fnStatement(fnStatements().select_active_by_group);
        group.fnBindText(1, name);
        while (group.fnStep()) read.push_back(fnAssignmentOf(fnViewRow(group)));
        rows = GroupRowsCache::fnKeeps(read.size()) ? &cache->fnKeep(name, std::move(read)) : &read;
      }
      for (const DriveAssignment& row : *rows) visit(fnViewOf(row), LogonRowSource::kGroup);
    }
  });
}

void AssignmentStore::fnAddAssignment(const AssignmentValues& values) {
  const CheckedValues checked =
      fnGuarded([&] { return CheckedValues(values, AssignmentChange::kAdd, impl_->fnOpened().key); });
  impl_->fnModify(fnStatements().insert, [&](SqliteStatement& statement) { checked.fnBind(statement); });
}

void AssignmentStore::fnUpdateAssignment(std::string_view netdriveid, const AssignmentValues& values) {
  AssignmentValues edit = values;
  edit.netdriveid = netdriveid;
  const CheckedValues checked =
      fnGuarded([&] { return CheckedValues(edit, AssignmentChange::kEdit, impl_->fnOpened().key); });
  impl_->fnModify(fnStatements().update, [&](SqliteStatement& statement) { checked.fnBind(statement); });
}

void AssignmentStore::fnDeleteAssignment(std::string_view netdriveid) {
  const std::int64_t id = fnParseInteger("netdriveid", netdriveid);
  impl_->fnModify(kDeleteOne, [&](SqliteStatement& statement) { statement.fnBindInt64(1, id); });
}

void AssignmentStore::fnDeleteObject(std::string_view name) {
  impl_->fnModify(kDeleteObject, [&](SqliteStatement& statement) { statement.fnBindText(1, name); });
}

void AssignmentStore::fnClearStore() {
  impl_->fnModify(kDeleteAll, [](SqliteStatement&) {});
}

}  // namespace tessary
