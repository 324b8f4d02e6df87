#pragma once
// How the LDAP directory is reached and how its accounts are shaped. The defaults are Active
// Directory's; an OpenLDAP directory sets the account attribute ("uid") and classes ("inetOrgPerson",
// "groupOfNames") and clears the primary group attribute.

#include <string>

namespace tessary {

struct LdapSettings {
  enum class Bind { Simple, Gssapi };

  std::string uri;      // "ldap://host[:port]" or "ldaps://host[:port]"; several, blank-separated, tried in turn
  std::string base_dn;  // where accounts are searched, e.g. "DC=corp,DC=example"
  bool start_tls = false;
  std::string ca_file;  // certificates trusted for TLS; empty: the system's (/etc/ldap/ldap.conf)

  Bind bind = Bind::Simple;
  std::string bind_dn;        // Simple: empty binds anonymously
  std::string password_file;  // Simple: a file readable by the service only, holding the password
  std::string keytab;         // Gssapi: the client keytab; empty: the Kerberos default

  int network_timeout_seconds = 5;   // connecting
  int operation_timeout_seconds = 10;  // each bind, search and read
  int page_size = 1000;              // entries asked for per page of a listing
  int max_connections = 16;          // kept open at most at once; as many as the server's request workers

  std::string user_class = "user";
  std::string group_class = "group";
  std::string user_name_attribute = "sAMAccountName";   // the account name of a user
  std::string group_name_attribute = "sAMAccountName";  // the account name of a group
  std::string member_of_attribute = "memberOf";
  std::string primary_group_attribute = "primaryGroupID";  // empty: accounts have no primary group
  std::string sid_attribute = "objectSid";
};

}  // namespace tessary
