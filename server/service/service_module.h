#pragma once
// The server's start and stop. Owns the log, the store and the HTTP listener; the program's host
// (foreground run, service manager) calls ServiceStart once and ServiceStop once.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "directory/directory_health.h"
#include "protocol/wire.h"
#include "server/http/admin_allow_list.h"
#include "server/http/http_handler.h"
#include "server/http/sign_in_rules.h"

namespace tessary {

class AssignmentStore;
class Directory;
class HttpServer;
class LogonReportStore;
class NegotiateAcceptor;
class ReportTable;
class ReportRateLimit;
class TArchivoLog;

class TSrvTessarySrv final : private DirectoryHealthReporter {
 public:
  static constexpr std::uint16_t kHttpPort = kServerPort;

  struct Options {
    std::uint16_t http_port = kHttpPort;  // 0: a free port (tests)
    std::string http_address;             // empty: every address; tests keep to loopback
  };

  TSrvTessarySrv();
  explicit TSrvTessarySrv(Options options);
  ~TSrvTessarySrv() override;
  TSrvTessarySrv(const TSrvTessarySrv&) = delete;
  TSrvTessarySrv& operator=(const TSrvTessarySrv&) = delete;

  // The start steps, in order: the system folder; the log "netdrivebd.log" there and the line
  // "Iniciando servicio"; the domain name, lower-cased and trimmed, logged as "Dominio: <name>"; the
  // line "Windows: <system folder>"; the store; the directory; the administrators' addresses; the
  // HTTP interface. A store failure is logged and the start goes on without the store. A log that
  // cannot be written costs its lines, never the start (the log reports it, see TArchivoLog). When
  // the sign-in settings cannot be used, or the HTTP interface cannot listen, that is logged and the
  // start throws.
  void ServiceStart();

  // Switches the HTTP interface off (requests already running finish first), logs "Parando servicio"
  // (when the log can take it) and frees the log: no request can use the log after it.
  void ServiceStop();

  // The port HTTP listens on; 0 when it is not listening.
  std::uint16_t HttpPort() const;

  // After a successful start, one line for the person who started the program: the address and
  // port it listens on, the system folder, the log file and the directory settings in use.
  std::string fnStartLine() const;

 private:
  // Opens the directory the directory settings name. Settings that cannot be used are logged, and
  // every drive list then fails, rather than telling clients their group drives are gone.
  void fnActivarDirectorio();
  // Reads which addresses besides the machine's own may use the administrative endpoints and logs
  // them when there are any. A setting that cannot be read or used is logged, and the machine's own
  // addresses stay the only ones.
  void fnLoadAdminAllowList();
  // Reads how administrators and logons sign in (sign_in_settings.h) and, when either asks for
  // tickets, makes the acceptor from the keytab; logs what is in force. Settings that cannot be used
  // (a value it does not know, negotiate without a group, a keytab that cannot be read) are logged
  // and thrown: a server that would take anybody, or nobody, for an administrator must not start.
  void fnActivarSignIn();
  // Makes the keeper of logon reports with the retention of the settings (logon_report_days, else
  // kDefaultReportDays; a value that is no whole number from 1 to 3650 is logged and the default used)
  // and the reports' rate limit.
  void fnActivarInformes();
  // Makes the store and the logon reports' table in the database the store setting names (the
  // SQLite file of the system folder when it is empty). A setting that cannot be read or used
  // leaves both unusable, for their opening to log why.
  void fnChooseStore();
  // Listens on the HTTP port and logs "Servicio HTTP iniciado puerto <port>", or logs why it could not.
  void fnActivarHTTP();
  // The directory's changes between failing and working, one log line each: "Directory failing: "
  // and the directory's own reason, then "Directory recovered".
  void DirectoryFailing(const std::string& reason) override;
  void DirectoryRecovered() override;

  const Options options_;
  std::string system_dir_;
  std::string domain_;  // the machine's domain, lower-cased and trimmed; empty outside a domain
  std::string directory_in_use_;  // where the directory settings come from and what they gave
  std::unique_ptr<TArchivoLog> log_;
  std::unique_ptr<AssignmentStore> store_;
  std::unique_ptr<Directory> directory_;  // where users' groups come from
  AdminAllowList admin_allow_;
  std::unique_ptr<NegotiateAcceptor> acceptor_;  // verifies tickets; null when no rule asks for them
  SignInRules sign_in_;
  std::unique_ptr<ReportTable> report_table_;  // the store's, until fnActivarInformes takes it
  std::unique_ptr<LogonReportStore> reports_;
  std::unique_ptr<ReportRateLimit> report_limit_;
  std::optional<HandlerContext> handler_context_;  // what every request reaches, once the rest has started
  std::unique_ptr<HttpServer> http_server_;
};

}  // namespace tessary
