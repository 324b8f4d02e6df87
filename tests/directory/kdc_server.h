#pragma once
// A real Kerberos KDC for tests (MIT krb5kdc): the realm TEST.EXAMPLE on a free loopback port, kept in
// a temporary folder, with two principals and a keytab for each: the LDAP service of this machine and
// a client account for the directory's bind. Points this process (and what it starts) at the realm
// through KRB5_CONFIG.

#include <sys/types.h>

#include <string>

namespace tessary::test {

class KdcServer {
 public:
  static constexpr const char* kRealm = "TEST.EXAMPLE";
  static constexpr const char* kClient = "tessary-svc";

  // Creates the realm and starts the KDC; throws std::runtime_error when it does not come up.
  KdcServer();
  ~KdcServer();
  KdcServer(const KdcServer&) = delete;
  KdcServer& operator=(const KdcServer&) = delete;

  // The host name an LDAP client builds the service principal from for a server on loopback: the
  // machine's own canonical name, as OpenLDAP's client library takes it.
  const std::string& ServiceHost() const { return service_host_; }
  std::string ServiceKeytab() const { return folder_ + "/ldap.keytab"; }
  std::string ClientKeytab() const { return folder_ + "/client.keytab"; }
  // The identity slapd gives a client bound with kClient's key.
  std::string ClientAuthzId() const;

  // The realm's settings file (KRB5_CONFIG) and the folder that holds it.
  std::string ConfigFile() const { return folder_ + "/krb5.conf"; }
  const std::string& Folder() const { return folder_; }
  // Adds `principal` ("alice", "HTTP/host") with a random key, written to `keytab` (added to the
  // keys already there).
  void AddPrincipal(const std::string& principal, const std::string& keytab);
  // Puts a ticket-granting ticket of `principal` into the credential cache file `cache`, got with
  // its key from `keytab`, valid for `lifetime` ("10h", "3s"). Throws when kinit fails.
  void GetTicket(const std::string& principal, const std::string& keytab, const std::string& cache,
                 const std::string& lifetime = "10h");

 private:
  void Admin(const std::string& query);

  std::string folder_;
  std::string service_host_;
  pid_t pid_ = -1;
};

}  // namespace tessary::test
