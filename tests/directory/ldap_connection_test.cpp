// The LDAP directory's kept connections against a real slapd: bound once and used again, replaced
// after a failure, every wait bounded by the time-outs (over ldap://, ldaps:// and StartTLS, against a
// listener that never answers and a slapd stopped with SIGSTOP), and the directory's health told once
// per change.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "directory/ldap_directory.h"
#include "tests/directory/recording_health.h"
#include "tests/directory/stalling_ldap_relay.h"
#include "tests/directory/test_directories.h"
#include "tests/directory/test_processes.h"

namespace tessary::test {
namespace {

using Names = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

enum class Transport { Ldap, Ldaps, StartTls };

const char* NameOf(Transport transport) {
  switch (transport) {
    case Transport::Ldap:
      return "ldap://";
    case Transport::Ldaps:
      return "ldaps://";
    case Transport::StartTls:
      return "StartTLS";
  }
  return "";
}

// Thaws the server at the end of a scope that froze it, however the scope ends.
struct ThawAtEnd {
  SlapdServer& server;
  ~ThawAtEnd() { server.Thaw(); }
};

class LdapConnectionTest : public ::testing::Test {
 protected:
  // Reaches `port` (the server's own when 0) over `transport`, trusting the server's certificate.
  void Use(Transport transport, int port = 0) {
    const std::string uri = transport == Transport::Ldaps ? server_.LdapsUri() : server_.Uri();
    settings_.uri = port == 0 ? uri : uri.substr(0, uri.rfind(':') + 1) + std::to_string(port) + "/";
    settings_.start_tls = transport == Transport::StartTls;
    settings_.ca_file = server_.CertificateFile();
  }

  const Names alice_ = CorpMemberships().front().groups;
  SlapdServer& server_ = SharedSlapd();
  LdapSettings settings_ = CorpLdapSettings(server_);
};

TEST_F(LdapConnectionTest, CallsShareOneConnectionBoundOnceOverEveryTransport) {
  for (const Transport transport : {Transport::Ldap, Transport::Ldaps, Transport::StartTls}) {
    Use(transport);
    const int before = server_.AcceptedConnections();
    LdapDirectory directory(settings_, kTestDomain);
    for (int round = 0; round < 3; ++round) {
      for (const auto& [user, groups] : CorpMemberships()) {
        EXPECT_EQ(directory.ListUserGroups(kTestDomain, user), groups) << user << " over " << NameOf(transport);
      }
      EXPECT_EQ(directory.ListUserGroups(kTestDomain, "nosuchuser"), Names{});
    }
    EXPECT_EQ(directory.ListDomainObjects(kTestDomain, DirectoryClass::Group), CorpGroups());
    tInfo info;
    directory.ReadDomainInfo(info);
    EXPECT_EQ(info.Domain, kCorpBase);
    EXPECT_EQ(server_.AcceptedConnections() - before, 1) << NameOf(transport);
  }
}

TEST_F(LdapConnectionTest, ConcurrentCallsOpenNoMoreConnectionsThanConfigured) {
  settings_.max_connections = 2;
  LdapDirectory directory(settings_, kTestDomain);
  const int before = server_.AcceptedConnections();
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int thread = 0; thread < 6; ++thread) {
    threads.emplace_back([&] {
      for (int round = 0; round < 10; ++round) {
        for (const auto& [user, groups] : CorpMemberships()) {
          if (directory.ListUserGroups(kTestDomain, user) != groups) ++wrong;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
  const int opened = server_.AcceptedConnections() - before;
  EXPECT_GE(opened, 1);
  EXPECT_LE(opened, 2);
}

TEST_F(LdapConnectionTest, KeptConnectionsClosedByARestartAreReplacedWithoutLosingACall) {
  for (const Transport transport : {Transport::Ldap, Transport::Ldaps}) {
    Use(transport);
    LdapDirectory directory(settings_, kTestDomain);
    ASSERT_EQ(directory.ListUserGroups(kTestDomain, "alice"), alice_);
    server_.Stop();
    server_.Start();
    EXPECT_EQ(directory.ListUserGroups(kTestDomain, "alice"), alice_) << NameOf(transport);
    EXPECT_EQ(directory.ListDomainObjects(kTestDomain, DirectoryClass::User), CorpUsers()) << NameOf(transport);
  }
}

// A server that accepts and never answers, or a slapd frozen with SIGSTOP (with a connection kept from
// before, or none): each call fails, and returns well within a few time-outs.
TEST_F(LdapConnectionTest, EveryCallEndsWithinTheTimeOutsWhenTheServerNeverAnswers) {
  settings_.network_timeout_seconds = 1;
  settings_.operation_timeout_seconds = 1;
  const auto limit = 3 * std::chrono::seconds(settings_.network_timeout_seconds + settings_.operation_timeout_seconds);
  const SilentListener silent;
  enum class Server { Silent, FrozenFresh, FrozenKept };
  const struct {
    Server server;
    Transport transport;
  } cases[] = {
      {Server::Silent, Transport::Ldap},      {Server::Silent, Transport::Ldaps},
      {Server::Silent, Transport::StartTls},  {Server::FrozenFresh, Transport::Ldap},
      {Server::FrozenFresh, Transport::Ldaps}, {Server::FrozenFresh, Transport::StartTls},
      {Server::FrozenKept, Transport::Ldap},  {Server::FrozenKept, Transport::Ldaps},
      {Server::FrozenKept, Transport::StartTls},
  };
  for (const auto& [server, transport] : cases) {
    const std::string what = std::string(server == Server::Silent        ? "silent listener"
                                          : server == Server::FrozenFresh ? "frozen slapd"
                                                                          : "frozen slapd, kept connection") +
                             " over " + NameOf(transport);
    Use(transport, server == Server::Silent ? silent.Port() : 0);
    LdapDirectory directory(settings_, kTestDomain);
    if (server == Server::FrozenKept) {
      ASSERT_EQ(directory.ListUserGroups(kTestDomain, "alice"), alice_) << what;
    }
    {
      const ThawAtEnd thaw{server_};
      if (server != Server::Silent) server_.Freeze();

      auto start = Clock::now();
      EXPECT_THROW(directory.ListDomainObjects(kTestDomain, DirectoryClass::Group), EDirectoryError) << what;
      EXPECT_LT(Clock::now() - start, limit) << what;
      start = Clock::now();
      EXPECT_EQ(directory.ListUserGroups(kTestDomain, "alice"), Names{}) << what;
      EXPECT_LT(Clock::now() - start, limit) << what;
    }
    if (server != Server::Silent) {
      EXPECT_EQ(directory.ListUserGroups(kTestDomain, "alice"), alice_) << what << ", thawed";
    }
  }
}

// The server stops answering partway through a call: before the user is found the call finds no
// user; after it, the call fails as a whole (never a list short of a group). Either way it ends within
// the time-out, the stalled connection is dropped and the next call gets every group on a new one.
TEST_F(LdapConnectionTest, AnswersThatStopMidwayEndTheCallWithinTheTimeOutAndTheNextCallGetsAll) {
  settings_.operation_timeout_seconds = 1;
  const std::string groups = ",ou=Groups,dc=corp,dc=example";
  const struct {
    int passed_requests;  // the bind, the user, then alice's groups: Sales, IT, the primary group
    bool raised;
    std::string failure;
  } cases[] = {
      {1, false, "LDAP search in dc=corp,dc=example: Timed out"},
      {2, true, "LDAP read of cn=Sales" + groups + ": Timed out"},
      {3, true, "LDAP read of cn=IT" + groups + ": Timed out"},
      {4, true, "LDAP search in dc=corp,dc=example: Timed out"},
  };
  for (const auto& [passed_requests, raised, failure] : cases) {
    const std::string what = std::to_string(passed_requests) + " requests answered";
    const StallingLdapRelay relay(server_.Port(), passed_requests);
    settings_.uri = "ldap://127.0.0.1:" + std::to_string(relay.Port()) + "/";
    RecordingHealth health;
    LdapDirectory directory(settings_, kTestDomain, &health);

    const auto start = Clock::now();
    if (raised) {
      EXPECT_THROW(directory.ListUserGroups(kTestDomain, "alice"), EDirectoryError) << what;
    } else {
      EXPECT_EQ(directory.ListUserGroups(kTestDomain, "alice"), Names{}) << what;
    }
    EXPECT_LT(Clock::now() - start, 3 * std::chrono::seconds(settings_.operation_timeout_seconds)) << what;
    EXPECT_EQ(health.Events(), std::vector<std::string>{"failing: " + failure}) << what;

    EXPECT_EQ(directory.ListUserGroups(kTestDomain, "alice"), alice_) << what;
    EXPECT_EQ(relay.Connections(), 2) << what;
    EXPECT_EQ(health.Events(), (std::vector<std::string>{"failing: " + failure, "recovered"})) << what;
  }
}

TEST_F(LdapConnectionTest, FailingAndRecoveringAreToldOncePerChangeWithTheDirectorysOwnReason) {
  RecordingHealth health;
  settings_.bind_dn = kReaderDn;
  settings_.password_file = WritePasswordFile(server_, "wrong-password", 0600);
  LdapDirectory directory(settings_, kTestDomain, &health);
  for (int call = 0; call < 3; ++call) EXPECT_EQ(directory.ListUserGroups(kTestDomain, "alice"), Names{});
  ASSERT_EQ(health.Events().size(), 1u);
  EXPECT_EQ(health.Events()[0].rfind("failing: LDAP bind to " + settings_.uri + ": Invalid credentials", 0), 0u)
      << health.Events()[0];

  WritePasswordFile(server_, kReaderPassword, 0600);
  for (int call = 0; call < 3; ++call) EXPECT_EQ(directory.ListUserGroups(kTestDomain, "alice"), alice_);
  ASSERT_EQ(health.Events().size(), 2u);
  EXPECT_EQ(health.Events()[1], "recovered");

  server_.Stop();
  EXPECT_EQ(directory.ListUserGroups(kTestDomain, "alice"), Names{});
  EXPECT_THROW(directory.ListDomainObjects(kTestDomain, DirectoryClass::User), EDirectoryError);
  server_.Start();
  EXPECT_EQ(directory.ListUserGroups(kTestDomain, "alice"), alice_);
  const std::vector<std::string> events = health.Events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_NE(events[2].find("Can't contact LDAP server"), std::string::npos) << events[2];
  EXPECT_EQ(events[3], "recovered");
}

}  // namespace
}  // namespace tessary::test
