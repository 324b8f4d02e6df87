/*
 * Runs a private Kerberos realm for the directory tests, with its configuration, database, keytabs
 * and logs in one temporary folder. The constructor's order matters: the configuration files and
 * the environment variables naming them must exist before any Kerberos tool runs, and the database
 * and principals are made before the KDC starts. Principals and tickets can be added afterwards.
 * The variables apply to the whole process, so two realms cannot be in use side by side.
 */
#include "tests/directory/kdc_server.h"

#include <netdb.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "tests/directory/test_processes.h"

namespace tessary::test {
namespace {

// OpenLDAP's client library names a server on loopback by the machine's canonical name.
std::string CanonicalHostName() {
  // The buffer is zeroed and gethostname is given one byte less, so the name is terminated even
  // when it is cut off.
  char name[256] = {};
  if (::gethostname(name, sizeof(name) - 1) != 0) throw std::runtime_error("no host name");
  addrinfo hints{};
  hints.ai_flags = AI_CANONNAME;
  addrinfo* found = nullptr;
  if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || !found || !found->ai_canonname) return name;
  // Copied first, because freeaddrinfo also releases the memory of ai_canonname.
  std::string canonical = found->ai_canonname;
  ::freeaddrinfo(found);
  return canonical;
}

}  // namespace

KdcServer::KdcServer() {
  // mkdtemp writes the final name into this array, so it cannot be a string literal. The folder it
  // makes is open to its owner only, hence the permissions added below.
  char folder_template[] = "/tmp/tessary-kdc-XXXXXX";
  if (!::mkdtemp(folder_template)) throw std::runtime_error("cannot make a temporary folder");
  folder_ = folder_template;
  // The realm's settings are read by the directory server too, which runs as another account.
  std::filesystem::permissions(folder_, std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                            std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add);
  // The service principal is named after this host. With any other name than the client library
  // uses, the client would ask for a ticket the realm cannot issue.
  service_host_ = CanonicalHostName();
  const std::string port = std::to_string(FreeLoopbackPort());
  // DNS lookups are off, so clients find the KDC only through the address given here. With rdns
  // off, a reverse lookup cannot change the host name, and the limit of 1 makes clients try TCP
  // first.
  WriteFile(folder_ + "/krb5.conf", std::string("[libdefaults]\n default_realm = ") + kRealm +
                                        "\n dns_lookup_kdc = false\n dns_lookup_realm = false\n rdns = false\n"
                                        " udp_preference_limit = 1\n[realms]\n " + kRealm +
                                        " = {\n  kdc = 127.0.0.1:" + port + "\n }\n");
  WriteFile(folder_ + "/kdc.conf", "[kdcdefaults]\n kdc_ports = " + port + "\n kdc_tcp_ports = " + port +
                                       "\n[realms]\n " + kRealm + " = {\n  database_name = " + folder_ +
                                       "/principal\n  key_stash_file = " + folder_ + "/stash\n }\n[logging]\n kdc = FILE:" +
                                       folder_ + "/kdc.log\n");
  ::setenv("KRB5_CONFIG", (folder_ + "/krb5.conf").c_str(), 1);
  ::setenv("KRB5_KDC_PROFILE", (folder_ + "/kdc.conf").c_str(), 1);

  const std::string log_file = folder_ + "/setup.log";
  // The -s option stores the master key in the stash file, so the KDC can start without asking for
  // it.
  if (RunProgram({"/usr/sbin/kdb5_util", "create", "-s", "-r", kRealm, "-P", "test-master-key"}, log_file) != 0) {
    throw std::runtime_error("kdb5_util failed: " + ReadFile(log_file));
  }
  const std::string service = "ldap/" + service_host_;
  Admin("addprinc -randkey " + service);
  Admin(std::string("addprinc -randkey ") + kClient);
  // ktadd gives the principal new random keys as it exports them, so a second export would make an
  // earlier keytab useless.
  Admin("ktadd -k " + ServiceKeytab() + " " + service);
  Admin("ktadd -k " + ClientKeytab() + " " + kClient);

  // With -n the KDC stays in the foreground, so pid_ is the server itself and can be used to stop
  // it.
  pid_ = Spawn({"/usr/sbin/krb5kdc", "-n"}, folder_ + "/krb5kdc.log", true);
  AwaitListening(pid_, {std::stoi(port)}, folder_ + "/krb5kdc.log");
}

// The KDC is stopped before its files are removed, and the error_code overload keeps a failed
// removal from throwing out of the destructor.
KdcServer::~KdcServer() {
  StopProcess(pid_);
  ::unsetenv("KRB5_CONFIG");
  ::unsetenv("KRB5_KDC_PROFILE");
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

// This is the name slapd gives to a GSSAPI login. The realm is written out here, so a change of
// kRealm must be made here too.
std::string KdcServer::ClientAuthzId() const {
  return std::string("uid=") + kClient + ",cn=test.example,cn=gssapi,cn=auth";
}

void KdcServer::AddPrincipal(const std::string& principal, const std::string& keytab) {
  Admin("addprinc -randkey " + principal);
  Admin("ktadd -k " + keytab + " " + principal);
}

// Logs in with the keytab instead of a password and writes the ticket to the given cache file, so
// the caller's default cache is left alone.
void KdcServer::GetTicket(const std::string& principal, const std::string& keytab, const std::string& cache,
                          const std::string& lifetime) {
  const std::string log_file = folder_ + "/kinit.log";
  if (RunProgram({"/usr/bin/kinit", "-l", lifetime, "-k", "-t", keytab, "-c", "FILE:" + cache, principal}, log_file) !=
      0) {
    throw std::runtime_error("kinit " + principal + " failed: " + ReadFile(log_file));
  }
}

// kadmin.local opens the database directly, so it works before the KDC is running, as the
// constructor needs.
void KdcServer::Admin(const std::string& query) {
  const std::string log_file = folder_ + "/kadmin.log";
  if (RunProgram({"/usr/sbin/kadmin.local", "-q", query}, log_file) != 0) {
    throw std::runtime_error("kadmin.local " + query + " failed: " + ReadFile(log_file));
  }
}

}  // namespace tessary::test
