/*
 * Builds the running server from its settings and takes it down again. ServiceStart makes the log
 * first, then the store, directory, access rules and report store, and the HTTP listener last,
 * because requests reach all of these through one shared handler context. Trouble with the store
 * setting, the directory, the allow list or the report days is logged and the start goes on with a
 * substitute or default; a failure in the sign-in rules or the listener is thrown on and ends the
 * start.
 */
#include "server/service/service_module.h"

#include <chrono>
#include <exception>
#include <stdexcept>
#include <string>

#include "directory/directory.h"
#include "directory/host_info.h"
#include "server/http/negotiate_acceptor.h"
#include "server/http/report_rate_limit.h"
#include "server/store/assignment_store.h"
#include "server/store/logon_report_store.h"
#include "server/store/store_choice.h"
#include "server/http/http_server.h"
#include "server/service/server_settings.h"
#include "server/service/service_host.h"
#include "server/service/sign_in_settings.h"
#include "system/archivo_log.h"
#include "system/errors.h"
#include "system/windows_dir.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

constexpr const char* kLogFileName = "netdrivebd.log";
constexpr int kDefaultReportDays = 30;
// The length check in fnActivarInformes admits four digits, so a limit above 9999 needs that check
// widened too.
constexpr int kMaxReportDays = 3650;
// A logon sends one report; a few more leave room for several users of one machine (terminal servers
// see many: their users' reports beyond this are dropped, never their logons).
constexpr std::size_t kReportsPerAddress = 30;
constexpr std::chrono::minutes kReportWindow{1};
constexpr std::size_t kMaxReportAddresses = 100000;

}  // namespace

TSrvTessarySrv::TSrvTessarySrv() : TSrvTessarySrv(Options{}) {}

TSrvTessarySrv::TSrvTessarySrv(Options options) : options_(std::move(options)) {}

// The listener goes first: its requests use the store and the log.
TSrvTessarySrv::~TSrvTessarySrv() { http_server_.reset(); }

// The order matters: each later step writes to log_, fnActivarInformes takes the report table that
// fnChooseStore made, and the listener must not accept requests before everything they use exists.
void TSrvTessarySrv::ServiceStart() {
  system_dir_ = fnGetWindowsDir();
  log_ = std::make_unique<TArchivoLog>(system_dir_ + kLogFileName);
  // Set before the first line is written, so that a log that cannot be written is reported from
  // the start.
  log_->fnSetFailureReport(fnReportToServiceManager);
  log_->fnTryAddToLog("Iniciando servicio");
  // Read once; a change of domain takes effect at the next start.
  domain_ = fnTrim(fnLowerAscii(fnGetDomainName()));
  log_->fnTryAddToLog("Dominio: " + domain_);
  log_->fnTryAddToLog("Windows: " + system_dir_);
  fnChooseStore();
  store_->fnActivarAlmacenamiento();
  fnActivarDirectorio();
  fnLoadAdminAllowList();
  fnActivarSignIn();
  fnActivarInformes();
  fnActivarHTTP();
}

// The listener is stopped before the log is taken away, since requests write to it. A call without
// a started server, or a second one after the log is gone, writes no line.
void TSrvTessarySrv::ServiceStop() {
  if (http_server_) http_server_->fnStop();
  const std::unique_ptr<TArchivoLog> log = std::move(log_);  // freed however the line goes
  if (log) log->fnTryAddToLog("Parando servicio");
}

// Gives 0 until fnActivarHTTP has stored a started server.
std::uint16_t TSrvTessarySrv::HttpPort() const { return http_server_ ? http_server_->Port() : 0; }

std::string TSrvTessarySrv::fnStartLine() const {
  const std::string address = options_.http_address.empty() ? "every address" : options_.http_address;
  return std::string(kServiceDisplayName) + " listening on port " + std::to_string(HttpPort()) + " (" + address +
         "); system folder " + system_dir_ + "; log " + system_dir_ + kLogFileName + "; directory " +
         directory_in_use_;
}

void TSrvTessarySrv::fnChooseStore() {
  const std::string sqlite_path = system_dir_ + AssignmentStore::kDatabaseFileName;
  std::unique_ptr<StoreBackend> backend;
  // Stands in the error text when reading the setting itself throws, before its real source is
  // known.
  std::string source = "the store setting";
  try {
    const ServerSetting setting = fnReadStoreSetting();
    source = setting.source;
    const std::string where = fnTrim(setting.entries);
    backend = fnMakeStoreBackend(where, sqlite_path);
    // Assignments and reports are opened from the same setting. If this call throws after the
    // backend was made, the handler replaces both, so the two never end up in different places.
    report_table_ = fnMakeReportTable(where, sqlite_path);
  } catch (const std::exception& error) {
    // Never the SQLite file in place of the database the setting meant: a site's servers would
    // part ways. The store's opening logs the reason, and every request that needs it fails.
    const std::string reason = source + ": " + error.what();
    backend = fnUnusableStoreBackend(reason);
    report_table_ = fnUnusableReportTable(reason);
  }
  store_ = std::make_unique<AssignmentStore>(system_dir_, std::move(backend), *log_);
}

void TSrvTessarySrv::fnActivarDirectorio() {
  // Set before the attempt, so that the start line names the configured source in either case; the
  // outcome is appended below.
  directory_in_use_ = fnDirectorySettingsSource();
  try {
    directory_ = fnOpenMachineDirectory(this);
  } catch (const std::exception& error) {
    log_->fnTryAddToLog(fnErrorClassName(error) + " error raised, con mensaje : " + error.what());
    // The start goes on with a directory object that carries the error message, so directory_ is
    // set on this path as well.
    directory_ = fnUnusableDirectory(error.what());
    directory_in_use_ += " (unusable, see the log)";
    return;
  }
  directory_in_use_ += domain_.empty() ? " (no domain)" : " (domain " + domain_ + ")";
}

void TSrvTessarySrv::fnLoadAdminAllowList() {
  try {
    const AdminAllowSetting setting = fnReadAdminAllowSetting();
    // A setting of nothing but separators, such as " , ", counts as absent: the list keeps its
    // built-in content and no line is logged.
    if (setting.entries.find_first_not_of(", \t\r\n") == std::string::npos) return;
    try {
      admin_allow_.fnAddEntries(setting.entries);
    } catch (const std::invalid_argument& error) {
      // Thrown again with the setting's source in front, so that the log line tells which file key
      // or registry value to correct.
      throw std::invalid_argument(setting.source + ": " + error.what());
    }
  } catch (const std::exception& error) {
    log_->fnTryAddToLog(fnErrorClassName(error) + " error raised, con mensaje : " + error.what() +
                     "; administration stays limited to " + admin_allow_.Text());
    return;
  }
  log_->fnTryAddToLog("Administration allowed from: " + admin_allow_.Text());
}

// Unlike the steps around it, this one has no fallback: starting with default rules could let
// people in without the proof the setting asks for.
void TSrvTessarySrv::fnActivarSignIn() {
  try {
    SignInSettings settings = fnReadSignInSettings();
    if (settings.rules.fniNeedsTickets()) {
      acceptor_ = fnMakeNegotiateAcceptor(settings.keytab);
      // The rules hold only a plain pointer; acceptor_ owns the object and must live as long as
      // sign_in_ is used.
      settings.rules.acceptor = acceptor_.get();
    }
    sign_in_ = std::move(settings.rules);
  } catch (const std::exception& error) {
    log_->fnTryAddToLog(fnErrorClassName(error) + " error raised, con mensaje : " + error.what() +
                        "; the service does not start");
    throw;
  }
  if (sign_in_.admin_auth == AdminAuth::kNegotiate) {
    log_->fnTryAddToLog("Administrators elsewhere sign in with Kerberos: members of " + sign_in_.admin_group);
  }
  if (sign_in_.logon_auth == LogonAuth::kNegotiate) log_->fnTryAddToLog("Logons sign in with Kerberos");
}

void TSrvTessarySrv::fnActivarInformes() {
  int days = kDefaultReportDays;
  try {
    const ServerSetting setting = fnReadLogonReportDaysSetting();
    const std::string text = fnTrim(setting.entries);
    if (!text.empty()) {
      // At most four digits keeps std::stoi from overflowing or throwing. Anything else, such as
      // "-5" or "12x", becomes 0 and fails the range check, as does "3651"; "3650" passes.
      const bool digits = text.size() <= 4 && text.find_first_not_of("0123456789") == std::string::npos;
      const int value = digits ? std::stoi(text) : 0;
      if (value < 1 || value > kMaxReportDays) {
        throw std::invalid_argument(setting.source + ": \"" + text + "\" is not a number of days from 1 to " +
                                    std::to_string(kMaxReportDays));
      }
      days = value;
    }
  } catch (const std::exception& error) {
    // The default is still in days here, because it is overwritten only after the check has
    // passed.
    log_->fnTryAddToLog(fnErrorClassName(error) + " error raised, con mensaje : " + error.what() +
                        "; logon reports are kept " + std::to_string(days) + " days");
  }
  // Moving the table leaves report_table_ empty, so fnChooseStore has to run before this step on
  // each start.
  reports_ = std::make_unique<LogonReportStore>(std::move(report_table_), days);
  report_limit_ = std::make_unique<ReportRateLimit>(kReportsPerAddress, kReportWindow, kMaxReportAddresses);
}

void TSrvTessarySrv::fnActivarHTTP() {
  // The context points into this object's members, so they must be in place before this line and
  // must not be replaced while the listener runs.
  handler_context_.emplace(HandlerContext{*store_, *log_, directory_.get(), domain_, &admin_allow_, reports_.get(),
                                          report_limit_.get(), &sign_in_});
  // Both callbacks capture this and read handler_context_ when a request comes in, one to classify
  // it and one to answer it.
  auto server = std::make_unique<HttpServer>(
      [this](const HttpRequest& request, const RequestClass& request_class) {
        return fnServeRequest(request, request_class, *handler_context_);
      },
      *log_, HttpServerLimits{},
      [this](const HttpRequest& request) { return fnClassifyRequest(request, *handler_context_); });
  try {
    server->fnStart(options_.http_port, options_.http_address);
  } catch (const std::exception& error) {
    // A server that answers nothing must not look started: the host reports the failed start.
    log_->fnTryAddToLog(fnErrorClassName(error) + " error raised, con mensaje : " + error.what());
    throw;
  }
  // Stored only after fnStart succeeded; on a throw the local pointer frees the server and
  // http_server_ is left as it was.
  http_server_ = std::move(server);
  log_->fnTryAddToLog("Servicio HTTP iniciado puerto " + std::to_string(http_server_->Port()));
}

// Writes to log_, which is why ServiceStart makes the log before it opens the directory with this
// object as argument.
void TSrvTessarySrv::DirectoryFailing(const std::string& reason) { log_->fnTryAddToLog("Directory failing: " + reason); }

void TSrvTessarySrv::DirectoryRecovered() { log_->fnTryAddToLog("Directory recovered"); }

}  // namespace tessary
