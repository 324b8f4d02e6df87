#include "tests/directory/slapd_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tessary::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSlapd = "/usr/sbin/slapd";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("no free loopback port");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return connected;
}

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

// Hands the folder to the unprivileged account slapd runs as when the tests run as root.
void GiveToServerAccount(const std::string& folder) {
  if (::geteuid() != 0) return;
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

// Starts `arguments` (the program first, found on PATH) with standard output and error going to
// `log_file`, appended to when `append`.
pid_t Spawn(const std::vector<std::string>& arguments, const std::string& log_file, bool append) {
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int log = ::open(log_file.c_str(), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0644);
    if (log >= 0) {
      ::dup2(log, STDOUT_FILENO);
      ::dup2(log, STDERR_FILENO);
    }
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  return child;
}

}  // namespace

int RunProgram(const std::vector<std::string>& arguments, const std::string& log_file) {
  int status = 0;
  ::waitpid(Spawn(arguments, log_file, false), &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

SlapdServer::SlapdServer() {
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
         << "TLSCertificateFile " << CertificateFile() << "\n"
         << "TLSCertificateKeyFile " << folder_ << "/key.pem\n"
         << DatabaseConfig("dc=corp,dc=example", kAdminDn, folder_ + "/corp", "group")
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
  std::vector<std::string> arguments{kSlapd, "-d", "0", "-f", folder_ + "/slapd.conf", "-h", Uri() + " " + LdapsUri()};
  if (::geteuid() == 0) arguments.insert(arguments.end(), {"-u", "nobody", "-g", "nogroup"});
  pid_ = Spawn(arguments, log_file, true);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Accepts(port_) && Accepts(tls_port_)) return;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("slapd ended at start: " + ReadFile(log_file));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Stop();
  throw std::runtime_error("slapd did not come up: " + ReadFile(log_file));
}

void SlapdServer::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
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
