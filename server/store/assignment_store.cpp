#include "server/store/assignment_store.h"

#include <charconv>
#include <mutex>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

#include "server/store/assignment_statements.h"
#include "server/store/password_cipher.h"
#include "server/store/password_key.h"
#include "server/store/sqlite_store_backend.h"
#include "system/archivo_log.h"
#include "system/errors.h"
#include "system/health_state.h"

namespace tessary {
namespace {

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
BoundValues fnCheckValues(const AssignmentValues& values, AssignmentChange change, const PasswordKey& key) {
  BoundValues bound;
  // Every integer first: a value that is not one fails before the password is sealed.
  fnForEachField(values, [&](const AssignmentColumn& column, const std::string& text) {
    if (fniCarries(change, column) && column.kind != FieldKind::kText) {
      bound.emplace_back(fnParameterIndexOf(column), fnParseInteger(column.column, text));
    }
  });
  fnForEachField(values, [&](const AssignmentColumn& column, const std::string& text) {
    if (fniCarries(change, column) && column.kind == FieldKind::kText) {
      bound.emplace_back(fnParameterIndexOf(column), column.secret ? key.fnSeal(text) : text);
    }
  });
  return bound;
}

}  // namespace

struct AssignmentStore::Impl {
  Impl(std::string dir, std::unique_ptr<StoreBackend> store_backend, TArchivoLog& log_file)
      : system_dir(std::move(dir)), log(log_file), backend(std::move(store_backend)) {}

  // The key of an open store; it stays until the store is destroyed. A store whose opening found
  // no database tries again here. Throws when it is not open.
  PasswordKey fnOpenedKey() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      if (open) return PasswordKey{cipher.get(), key_problem};
      if (!open_again) throw EStoreError(failure);
    }
    fnOpenAndLog(false);
    const std::lock_guard<std::mutex> lock(mutex);
    if (!open) throw EStoreError(failure);
    return PasswordKey{cipher.get(), key_problem};
  }

  // Opens the database and loads the key, then logs the opened line and, when the key is not usable,
  // how to mend it. A failure is logged when `log_failure` (the start); a database out of reach is
  // tried again at the next operation, and its return then logged once. Never throws.
  void fnOpenAndLog(bool log_failure) {
    const std::lock_guard<std::mutex> one_at_a_time(opening);
    if (!log_failure) {
      const std::lock_guard<std::mutex> lock(mutex);
      if (open) return;  // another operation opened it meanwhile
    }
    std::string line;
    std::string key_report;
    try {
      key_report = fnOpen();
      line = backend->OpenedLine();
      fnDatabaseAnswered();
    } catch (const std::exception& error) {
      // The start's line already says the database is out of reach; its return is logged.
      if (dynamic_cast<const EStoreUnreachable*>(&error) != nullptr) health.Failing([] {});
      if (!log_failure) return;
      line = fnErrorClassName(error) + " error raised, con mensaje : " + error.what();
    }
    // A log that cannot be written has nowhere to report it; the store's state stands.
    if (log.fnTryAddToLog(line) && !key_report.empty()) log.fnTryAddToLog(key_report);
  }

  // Runs one store operation; whatever fails inside reaches the caller as EStoreError. The database
  // lost, and its return at the next success, are logged once each.
  template <typename Operation>
  auto fnGuarded(Operation&& operation) {
    try {
      if constexpr (std::is_void_v<decltype(operation())>) {
        operation();
        fnDatabaseAnswered();
      } else {
        auto result = operation();
        fnDatabaseAnswered();
        return result;
      }
    } catch (const EStoreUnreachable& error) {
      health.Failing([&] { log.fnTryAddToLog(std::string("Database lost: ") + error.what()); });
      throw EStoreError(error.what());
    } catch (const EStoreError&) {
      throw;
    } catch (const std::exception& error) {
      throw EStoreError(error.what());
    }
  }

  void fnDatabaseAnswered() {
    health.Working([&] { log.fnTryAddToLog("Database back"); });
  }

  // Opens the database and loads the key. Returns a line for the log when the key is not usable,
  // else empty text. A failure stays the one every later operation gives.
  std::string fnOpen() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      if (open) return "";  // already open; connections in use stay valid
    }
    try {
      backend->fnOpen();
      KeyState key = fnLoadKey(backend->fnStoredPasswords(), system_dir);
      const std::lock_guard<std::mutex> lock(mutex);
      cipher = std::move(key.cipher);
      key_problem = key.problem;
      open = true;
      return fnKeyRepairText(key, system_dir);
    } catch (const std::exception& error) {
      const std::lock_guard<std::mutex> lock(mutex);
      failure = std::string("The local database could not be opened: ") + error.what();
      open_again = dynamic_cast<const EStoreUnreachable*>(&error) != nullptr;
      throw;
    }
  }

  const std::string system_dir;
  TArchivoLog& log;
  const std::unique_ptr<StoreBackend> backend;
  HealthState health;  // whether the database answers
  std::mutex opening;  // one opening at a time: an opening may make the key file

  std::mutex mutex;  // guards the five members below
  std::string failure = "The local database is not open";
  std::unique_ptr<PasswordCipher> cipher;  // null when no key could be loaded
  std::string key_problem;                 // empty when the key is there and right
  bool open = false;
  bool open_again = false;  // the opening found no database: the next operation tries again
};

struct ActiveRowCursor::State {
  explicit State(AssignmentStore::Impl& store)
      : impl(store), opener(impl.fnOpenedKey().fnOpener()), rows(impl.backend->fnOpenActiveRows()) {}

  AssignmentStore::Impl& impl;
  PasswordOpener opener;
  std::unique_ptr<StoredRows> rows;
  std::string password;  // the current row's, opened
};

ActiveRowCursor::ActiveRowCursor(std::unique_ptr<State> state) : state_(std::move(state)) {}

ActiveRowCursor::~ActiveRowCursor() = default;

bool ActiveRowCursor::fnNext(DriveAssignmentView& row) {
  return state_->impl.fnGuarded([&] {
    std::string_view stored_password;
    if (!state_->rows->fnNext(row, stored_password)) return false;
    state_->opener.fnOpen(stored_password, state_->password);
    row.ndcuspass = state_->password;
    return true;
  });
}

void ActiveRowCursor::fnRewind() {
  state_->impl.fnGuarded([&] { state_->rows->fnRewind(); });
}

AssignmentStore::AssignmentStore(std::string system_dir, TArchivoLog& log, std::uint64_t wal_limit)
    : AssignmentStore(system_dir, fnMakeSqliteStoreBackend(system_dir + kDatabaseFileName, wal_limit), log) {}

AssignmentStore::AssignmentStore(std::string system_dir, std::unique_ptr<StoreBackend> backend, TArchivoLog& log)
    : impl_(std::make_unique<Impl>(std::move(system_dir), std::move(backend), log)) {}

AssignmentStore::~AssignmentStore() = default;

std::string AssignmentStore::DatabasePath() const { return impl_->system_dir + kDatabaseFileName; }

bool AssignmentStore::fniMayWaitOnNetwork() const { return impl_->backend->fniMayWaitOnNetwork(); }

void AssignmentStore::fnActivarAlmacenamiento() { impl_->fnOpenAndLog(true); }

std::vector<DriveAssignment> AssignmentStore::fnListActive() {
  const std::unique_ptr<ActiveRowCursor> cursor = fnOpenActiveRows();
  std::vector<DriveAssignment> rows;
  for (DriveAssignmentView row; cursor->fnNext(row);) rows.push_back(fnAssignmentOf(row));
  return rows;
}

std::unique_ptr<ActiveRowCursor> AssignmentStore::fnOpenActiveRows() {
  return impl_->fnGuarded([&] {
    return std::unique_ptr<ActiveRowCursor>(new ActiveRowCursor(std::make_unique<ActiveRowCursor::State>(*impl_)));
  });
}

void AssignmentStore::fnReadLogonRows(std::string_view user_name, const std::vector<std::string>& group_names,
                                      const LogonRowVisitor& visit) {
  impl_->fnGuarded([&] {
    impl_->fnOpenedKey();  // a store that is not open fails here
    impl_->backend->fnReadLogonRows(user_name, group_names, visit);
  });
}

void AssignmentStore::fnAddAssignment(const AssignmentValues& values) {
  impl_->fnGuarded([&] {
    impl_->backend->fnWrite(StoreWrite::kAdd, fnCheckValues(values, AssignmentChange::kAdd, impl_->fnOpenedKey()));
  });
}

void AssignmentStore::fnUpdateAssignment(std::string_view netdriveid, const AssignmentValues& values) {
  AssignmentValues edit = values;
  edit.netdriveid = netdriveid;
  impl_->fnGuarded([&] {
    impl_->backend->fnWrite(StoreWrite::kUpdate, fnCheckValues(edit, AssignmentChange::kEdit, impl_->fnOpenedKey()));
  });
}

void AssignmentStore::fnDeleteAssignment(std::string_view netdriveid) {
  const std::int64_t id = fnParseInteger("netdriveid", netdriveid);
  impl_->fnGuarded([&] {
    impl_->fnOpenedKey();
    impl_->backend->fnWrite(StoreWrite::kDeleteOne, {{1, id}});
  });
}

void AssignmentStore::fnDeleteObject(std::string_view name) {
  impl_->fnGuarded([&] {
    impl_->fnOpenedKey();
    impl_->backend->fnWrite(StoreWrite::kDeleteObject, {{1, std::string(name)}});
  });
}

void AssignmentStore::fnClearStore() {
  impl_->fnGuarded([&] {
    impl_->fnOpenedKey();
    impl_->backend->fnWrite(StoreWrite::kClear, {});
  });
}

}  // namespace tessary
