#include "tests/directory/slapd_server.h"

#include <grp.h>
#include <signal.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/directory/test_processes.h"

namespace tessary::test {
namespace {

namespace fs = std::filesystem;


constexpr const char* kSlapd = "/usr/sbin/slapd";

std::string DatabaseConfig(const std::string& suffix, const std::string& admin_dn, const std::string& folder,
                           const std::string& group_class) {
  const int limit = SlapdServer::kSizeLimit;
  std::ostringstream config;
  config << "database mdb\n"
         << "suffix \"" << suffix << "\"\n"
         << "rootdn \"" << admin_dn << "\"\n"
         << "rootpw " << SlapdServer::kAdminPassword << "\n"
         << "directory " << folder << "\n"
         << "maxsize 16777216\n"
         << "index objectClass,sAMAccountName,objectSid,uid,cn eq\n"  // as a domain controller indexes them
         << "limits * size.soft=" << limit << " size.hard=" << limit << " size.pr=" << limit
         << " size.prtotal=unlimited\n"
         << "overlay memberof\n"
         << "memberof-group-oc " << group_class << "\n"
         << "memberof-member-ad member\n"
         << "memberof-memberof-ad memberOf\n";
  return config.str();
}

// Whether the server can drop root's rights for the account nobody: as root, unless this process runs
// in a user namespace of a test's own that maps no account but its own.
bool fniMayBecomeNobody() {
  if (::geteuid() != 0) return false;
  constexpr unsigned long kNobody = 65534;
  std::ifstream map("/proc/self/uid_map");
  unsigned long inside = 0, outside = 0, count = 0;
  while (map >> inside >> outside >> count) {
    if (kNobody >= inside && kNobody - inside < count) return true;
  }
  return false;
}

// Hands the folder to the unprivileged account slapd runs as when the tests run as root.
void GiveToServerAccount(const std::string& folder) {
  if (!fniMayBecomeNobody()) return;
  const passwd* user = ::getpwnam("nobody");
  const group* group_entry = ::getgrnam("nogroup");
  if (!user || !group_entry) throw std::runtime_error("no account nobody:nogroup");
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (::chown(entry.path().c_str(), user->pw_uid, group_entry->gr_gid) != 0) {
      throw std::runtime_error("cannot hand over " + entry.path().string());
    }
  }
  if (::chown(folder.c_str(), user->pw_uid, group_entry->gr_gid) != 0) throw std::runtime_error("chown " + folder);
}

// Whether every thread of `pid` is stopped (state T in /proc/<pid>/task/<tid>/stat).
bool AllThreadsStopped(pid_t pid) {
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    const std::string stat = ReadFile(task.path() / "stat");
    const std::size_t name_end = stat.rfind(')');  // the state follows the parenthesised program name
    if (name_end == std::string::npos || name_end + 2 >= stat.size() || stat[name_end + 2] != 'T') return false;
  }
  return !error;
}

}  // namespace

SlapdServer::SlapdServer(const Kerberos& kerberos, bool log_connections) : log_connections_(log_connections) {
  char folder_template[] = "/tmp/tessary-slapd-XXXXXX";
  if (!::mkdtemp(folder_template)) throw std::runtime_error("cannot make a temporary folder");
  folder_ = folder_template;
  fs::create_directory(folder_ + "/corp");
  fs::create_directory(folder_ + "/openldap");
  fs::copy_file(TESSARY_TEST_DIRECTORY_SOURCE_DIR "/ad.schema", folder_ + "/ad.schema");
  MakeCertificate();

  std::ostringstream config;
  config << "include /etc/ldap/schema/core.schema\n"
         << "include /etc/ldap/schema/cosine.schema\n"
         << "include /etc/ldap/schema/inetorgperson.schema\n"
         << "include " << folder_ << "/ad.schema\n"
         << "modulepath /usr/lib/ldap\n"
         << "moduleload back_mdb\n"
         << "moduleload memberof\n"
         << "pidfile " << folder_ << "/slapd.pid\n"
         // No line per operation to syslog, as a domain controller keeps none by default; what the
         // tests read comes from the debug output (-d), which this leaves alone.
         << "loglevel none\n"
         << "TLSCertificateFile " << CertificateFile() << "\n"
         << "TLSCertificateKeyFile " << folder_ << "/key.pem\n";
  if (!kerberos.host.empty()) AcceptKerberos(kerberos, config);
  config << DatabaseConfig("dc=corp,dc=example", kAdminDn, folder_ + "/corp", "group")
         << DatabaseConfig("dc=openldap,dc=example", kOpenLdapAdminDn, folder_ + "/openldap", "groupOfNames");
  WriteFile(folder_ + "/slapd.conf", config.str());
  GiveToServerAccount(folder_);

  // The port is free when chosen but may be taken before slapd binds it: try a few.
  for (int attempt = 0;; ++attempt) {
    port_ = FreeLoopbackPort();
    tls_port_ = FreeLoopbackPort();
    try {
      Start();
      return;
    } catch (const std::exception&) {
      if (attempt == 4) {
        fs::remove_all(folder_);
        throw;
      }
    }
  }
}

SlapdServer::~SlapdServer() {
  Stop();
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

std::string SlapdServer::Uri() const { return "ldap://127.0.0.1:" + std::to_string(port_) + "/"; }

std::string SlapdServer::LdapsUri() const { return "ldaps://127.0.0.1:" + std::to_string(tls_port_) + "/"; }

std::string SlapdServer::CertificateFile() const { return folder_ + "/certificate.pem"; }

void SlapdServer::AcceptKerberos(const Kerberos& kerberos, std::ostringstream& config) {
  const std::string keytab = folder_ + "/ldap.keytab";
  fs::copy_file(kerberos.service_keytab, keytab);
  ::setenv("KRB5_KTNAME", keytab.c_str(), 1);  // the server's Kerberos library reads its keys there
  config << "sasl-host " << kerberos.host << "\nsasl-realm " << kerberos.realm << "\n";
}

void SlapdServer::MakeCertificate() {
  const std::string log_file = folder_ + "/openssl.log";
  const int code = RunProgram({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                               "-nodes", "-keyout", folder_ + "/key.pem", "-out", CertificateFile(), "-days", "2",
                               "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
                              log_file);
  if (code != 0) throw std::runtime_error("openssl could not make a certificate: " + ReadFile(log_file));
}

void SlapdServer::Start() {
  const std::string log_file = folder_ + "/slapd.log";
  const std::string debug_level = log_connections_ ? "stats" : "0";
  std::vector<std::string> arguments{kSlapd, "-d", debug_level, "-f", folder_ + "/slapd.conf", "-h", Uri() + " " + LdapsUri()};
  if (fniMayBecomeNobody()) arguments.insert(arguments.end(), {"-u", "nobody", "-g", "nogroup"});
  pid_ = Spawn(arguments, log_file, true);
  AwaitListening(pid_, {port_, tls_port_}, log_file);
}

void SlapdServer::Stop() {
  Thaw();  // a stopped process ends only once it runs again
  StopProcess(pid_);
}

void SlapdServer::Freeze() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGSTOP);
  // Each thread stops on its own time; until all have, one of them may still answer.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!AllThreadsStopped(pid_)) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("slapd did not stop");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void SlapdServer::Thaw() {
  if (pid_ > 0) ::kill(pid_, SIGCONT);
}

int SlapdServer::AcceptedConnections() const {
  std::istringstream log(ReadFile(folder_ + "/slapd.log"));
  int accepted = 0;
  for (std::string line; std::getline(log, line);) {
    if (line.find(" ACCEPT from ") != std::string::npos) ++accepted;
  }
  return accepted;
}

void SlapdServer::Add(const std::string& ldif, const std::string& admin_dn) {
  const std::string ldif_file = folder_ + "/add.ldif";
  const std::string log_file = folder_ + "/ldapadd.log";
  WriteFile(ldif_file, ldif);
  const int code = RunProgram(
      {"ldapadd", "-x", "-M", "-H", Uri(), "-D", admin_dn, "-w", kAdminPassword, "-f", ldif_file}, log_file);
  if (code != 0) throw std::runtime_error("ldapadd failed: " + ReadFile(log_file));
}

}  // namespace tessary::test
