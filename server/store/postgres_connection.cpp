#include "server/store/postgres_connection.h"

#include <charconv>
#include <system_error>

#include "server/store/postgres_network_bounds.h"

namespace tessary {
namespace {

// Type numbers from the server's catalogue (pg_type): int8 and text.
constexpr Oid kInt8Oid = 20;
constexpr Oid kTextOid = 25;

// libpq's message on one line, as the log keeps one message a line: its line breaks and the tabs
// that indent the lines after them become single blanks.
std::string fnOneLineMessage(const char* message) {
  std::string text;
  bool blank = false;
  for (const char* at = message != nullptr ? message : ""; *at != '\0'; ++at) {
    if (*at == '\n' || *at == '\r' || *at == '\t' || *at == ' ') {
      blank = !text.empty();
      continue;
    }
    if (blank) text += ' ';
    blank = false;
    text += *at;
  }
  return text;
}

// Connects to `conninfo` with the network bounds it leaves out. The bounds come first: the values
// `conninfo` expands to override them.
PGconn* fnConnectBounded(const std::string& conninfo) {
  const std::vector<std::pair<std::string, std::string>> bounds = fnMissingNetworkBounds(conninfo);
  std::vector<const char*> keywords;
  std::vector<const char*> values;
  for (const auto& [keyword, value] : bounds) {
    keywords.push_back(keyword.c_str());
    values.push_back(value.c_str());
  }
  keywords.insert(keywords.end(), {"dbname", nullptr});
  values.insert(values.end(), {conninfo.c_str(), nullptr});
  return PQconnectdbParams(keywords.data(), values.data(), 1);
}

}  // namespace

std::int64_t PostgresResult::fnInteger(int row, int column) const {
  const std::string_view text = fnText(row, column);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    throw EPostgresError("The database gave \"" + std::string(text) + "\" where an integer belongs");
  }
  return value;
}

PostgresConnection::PostgresConnection(const std::string& conninfo) : connection_(fnConnectBounded(conninfo)) {
  if (connection_ == nullptr) throw EPostgresError("Out of memory connecting to the database");
  if (PQstatus(connection_) != CONNECTION_OK) {
    const std::string message = fnOneLineMessage(PQerrorMessage(connection_));
    PQfinish(connection_);
    throw EPostgresUnreachable(message);
  }
  // Notices (such as "relation already exists, skipping") are not errors and go nowhere.
  PQsetNoticeProcessor(connection_, [](void*, const char*) {}, nullptr);
}

PostgresConnection::~PostgresConnection() { PQfinish(connection_); }

PGresult* PostgresConnection::fnChecked(PGresult* result) {
  const ExecStatusType status = result != nullptr ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
  const std::string message =
      fnOneLineMessage(result != nullptr ? PQresultErrorMessage(result) : PQerrorMessage(connection_));
  PQclear(result);
  const std::string text = message.empty() ? fnOneLineMessage(PQerrorMessage(connection_)) : message;
  // A statement the server ended by closing the connection (a shutdown, a lost network) leaves it bad.
  if (PQstatus(connection_) == CONNECTION_BAD) throw EPostgresUnreachable(text);
  throw EPostgresError(text);
}

void PostgresConnection::fnExecute(const std::string& sql) { fnRun(sql); }

PostgresResult PostgresConnection::fnRun(const std::string& sql) {
  return PostgresResult(fnChecked(PQexec(connection_, sql.c_str())));
}

PostgresResult PostgresConnection::fnQuery(const std::string& sql, const std::vector<PostgresParameter>& parameters) {
  std::vector<Oid> types;
  std::vector<const char*> values;
  std::vector<int> lengths;
  std::vector<int> formats;
  for (const PostgresParameter& parameter : parameters) {
    // Text goes to libpq ended by a NUL: a value holding one would be cut short without a word.
    if (parameter.text && parameter.text->find('\0') != std::string::npos) {
      throw EPostgresError("A value holds a NUL character, which the database cannot keep");
    }
    types.push_back(parameter.type == PostgresParameter::Type::kInteger ? kInt8Oid : kTextOid);
    values.push_back(parameter.text ? parameter.text->data() : nullptr);
    lengths.push_back(parameter.text ? static_cast<int>(parameter.text->size()) : 0);
    formats.push_back(0);
  }
  return PostgresResult(fnChecked(PQexecParams(connection_, sql.c_str(), static_cast<int>(parameters.size()),
                                               types.data(), values.data(), lengths.data(), formats.data(), 0)));
}

void PostgresConnection::fnRollBack() noexcept {
  // A broken connection has no transaction left to end; the caller's error says why.
  PQclear(PQexec(connection_, "ROLLBACK"));
}

bool PostgresConnection::fniIdle() {
  return PQconsumeInput(connection_) != 0 && PQstatus(connection_) == CONNECTION_OK &&
         PQtransactionStatus(connection_) == PQTRANS_IDLE;
}

std::string fnConninfoForLog(const std::string& conninfo) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
  if (options == nullptr) {
    const std::string message = error != nullptr ? fnOneLineMessage(error) : "out of memory";
    PQfreemem(error);
    throw EPostgresError("The store setting is not a connection string libpq reads: " + message);
  }
  std::string text;
  for (const PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
    if (option->val == nullptr || *option->val == '\0' || std::string_view(option->keyword) == "password") continue;
    text += (text.empty() ? "" : " ") + std::string(option->keyword) + "=" + option->val;
  }
  PQconninfoFree(options);
  return text;
}

}  // namespace tessary
