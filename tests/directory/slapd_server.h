#pragma once
// A real OpenLDAP server for tests: slapd on a free loopback port, run as an unprivileged user, with
// two databases in a temporary folder:
//   dc=corp,dc=example      Active Directory-shaped accounts (ad.schema; memberOf kept by the overlay)
//   dc=openldap,dc=example  OpenLDAP-shaped accounts (inetOrgPerson, groupOfNames)
// It speaks plain LDAP (with StartTLS) on one port and LDAPS on another, with a self-signed
// certificate for 127.0.0.1 made at start. Both databases return at most kSizeLimit entries to a
// search, or per page of a paged search, so listings longer than that only come back through paging.
// With Kerberos options it also accepts SASL GSSAPI binds.

#include <sys/types.h>

#include <sstream>
#include <string>
#include <vector>

namespace tessary::test {

class SlapdServer {
 public:
  static constexpr int kSizeLimit = 5;
  static constexpr const char* kAdminDn = "cn=admin,dc=corp,dc=example";
  static constexpr const char* kOpenLdapAdminDn = "cn=admin,dc=openldap,dc=example";
  static constexpr const char* kAdminPassword = "admin-secret";

  // What the server needs to accept Kerberos (SASL GSSAPI) binds; empty: it does not.
  struct Kerberos {
    std::string host;            // the host name clients build the service principal ldap/<host> from
    std::string realm;
    std::string service_keytab;  // holds ldap/<host>@<realm>; copied for the server's own use
  };

  // Writes the configuration and starts the server; throws std::runtime_error when it does not come up.
  // With `log_connections` it logs each connection it accepts, for AcceptedConnections.
  explicit SlapdServer(const Kerberos& kerberos = {}, bool log_connections = false);
  ~SlapdServer();
  SlapdServer(const SlapdServer&) = delete;
  SlapdServer& operator=(const SlapdServer&) = delete;

  void Start();  // on the same port and data as before
  void Stop();   // waits until the process has ended
  // Stops the process with SIGSTOP: connections are still accepted by the system, never answered.
  void Freeze();
  void Thaw();  // SIGCONT

  // How many connections the server has accepted since it was made, its own start-up checks
  // included; needs log_connections.
  int AcceptedConnections() const;

  // Adds the entries of `ldif` through the running server (ldapadd), bound as `admin_dn`.
  void Add(const std::string& ldif, const std::string& admin_dn = kAdminDn);

  int Port() const { return port_; }  // of Uri(), on 127.0.0.1
  std::string Uri() const;       // ldap://, StartTLS offered
  std::string LdapsUri() const;  // ldaps://
  std::string CertificateFile() const;  // the server's certificate, to be trusted by clients
  const std::string& Folder() const { return folder_; }

 private:
  void MakeCertificate();
  void AcceptKerberos(const Kerberos& kerberos, std::ostringstream& config);

  const bool log_connections_;
  std::string folder_;
  int port_ = 0;
  int tls_port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace tessary::test
