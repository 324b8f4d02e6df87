#pragma once
// A small RAII layer over libpq: a connection, and the results of statements run on it with their
// parameters sent apart from the statement's text. Every value goes and comes as text. A connection
// and its results may be used by one thread at a time.
//
// Errors: every failing call throws, with the server's or libpq's message, EPostgresUnreachable when
// the connection could not be made or has broken, else EPostgresError.

#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "server/store/store_backend.h"

namespace tessary {

class EPostgresError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EPostgresUnreachable : public EStoreUnreachable {
 public:
  using EStoreUnreachable::EStoreUnreachable;
};

// A parameter: an integer, a text, or NULL.
struct PostgresParameter {
  enum class Type { kInteger, kText } type = Type::kText;
  std::optional<std::string> text;  // the value as text; none: NULL
};

class PostgresResult {
 public:
  explicit PostgresResult(PGresult* result) : result_(result, &PQclear) {}

  int Rows() const { return PQntuples(result_.get()); }
  int Columns() const { return PQnfields(result_.get()); }
  bool fniIsNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
  // NULL gives empty text. Valid while the result lives.
  std::string_view fnText(int row, int column) const {
    return {PQgetvalue(result_.get(), row, column),
            static_cast<std::size_t>(PQgetlength(result_.get(), row, column))};
  }
  // Throws EPostgresError when the value is not an integer.
  std::int64_t fnInteger(int row, int column) const;

 private:
  std::unique_ptr<PGresult, decltype(&PQclear)> result_;
};

class PostgresConnection {
 public:
  // Connects with `conninfo` (a postgresql:// address or key=value words; what it leaves out comes
  // from the libpq environment, then from kPostgresNetworkBounds). Throws EPostgresUnreachable.
  explicit PostgresConnection(const std::string& conninfo);
  ~PostgresConnection();
  PostgresConnection(const PostgresConnection&) = delete;
  PostgresConnection& operator=(const PostgresConnection&) = delete;

  // Runs `sql`, which may hold several statements and no parameters.
  void fnExecute(const std::string& sql);
  // As fnExecute, giving the result of the last statement.
  PostgresResult fnRun(const std::string& sql);
  // Runs the one statement `sql` with `parameters` ($1, $2, ...).
  PostgresResult fnQuery(const std::string& sql, const std::vector<PostgresParameter>& parameters = {});

  // Runs `work` between BEGIN and COMMIT; when it throws, rolls back (as far as the connection
  // still stands) and throws on.
  template <typename Work>
  void fnInTransaction(Work&& work) {
    fnExecute("BEGIN");
    try {
      work();
      fnExecute("COMMIT");
    } catch (...) {
      fnRollBack();
      throw;
    }
  }

  // Ends the open transaction, if any, undoing it.
  void fnRollBack() noexcept;

  // Whether the connection still stands and no transaction is open or failed: fit for the next user.
  // Reads, without waiting, what the server sent meanwhile: a server that has shut down or restarted
  // has said so, and its connections are then found broken here rather than by the next statement.
  bool fniIdle();

 private:
  PGresult* fnChecked(PGresult* result);

  PGconn* connection_ = nullptr;
};

// `conninfo` with the password left out, for messages and the log. Throws EPostgresError when it
// cannot be read.
std::string fnConninfoForLog(const std::string& conninfo);

}  // namespace tessary
