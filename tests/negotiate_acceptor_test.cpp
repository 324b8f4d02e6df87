// The Linux ticket check (server/http/negotiate_acceptor_posix.cpp) against a real MIT KDC in a
// private network: tickets are verified on several threads at once, and each token is still taken
// once only.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstddef>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/http/negotiate_acceptor.h"
#include "tests/directory/kdc_server.h"
#include "tests/negotiate_token.h"
#include "tests/prerequisite.h"
#include "tests/private_network.h"
#include "tests/temp_dir.h"

namespace tessary {
namespace {

constexpr const char* kServiceHost = "tessary.test.example";

class NegotiateAcceptorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string refused = EnterPrivateNetwork();
    if (!refused.empty()) TESSARY_PREREQUISITE_MISSING("no private network namespace here (" + refused + ")");
    kdc_ = std::make_unique<test::KdcServer>();
    keytab_ = dir_.dir() + "http.keytab";
    kdc_->AddPrincipal(std::string("HTTP/") + kServiceHost, keytab_);
    const std::string users = dir_.dir() + "users.keytab";
    kdc_->AddPrincipal("alice", users);
    kdc_->GetTicket("alice", users, dir_.dir() + "alice.ccache");
    ::setenv("KRB5CCNAME", ("FILE:" + dir_.dir() + "alice.ccache").c_str(), 1);
    ::setenv("KRB5RCACHEDIR", dir_.dir().c_str(), 1);  // the replay cache in the test's folder
  }
  void TearDown() override {
    ::unsetenv("KRB5CCNAME");
    ::unsetenv("KRB5RCACHEDIR");
  }

  TempDir dir_;
  std::unique_ptr<test::KdcServer> kdc_;
  std::string keytab_;
};

// Every thread verifies every token, all in the same order, so that each token meets several
// verifications at the same moment, through different credentials. Each must be taken exactly once,
// with alice's name and a reply token; every other verification refuses it as a replay.
TEST_F(NegotiateAcceptorTest, ATokenVerifiedOnManyThreadsAtOnceIsTakenOnce) {
  const std::unique_ptr<NegotiateAcceptor> acceptor = fnMakeNegotiateAcceptor(keytab_);
  constexpr std::size_t kTokens = 40;
  constexpr std::size_t kThreads = 6;
  std::vector<std::string> tokens;
  for (std::size_t made = 0; made < kTokens; ++made) tokens.push_back(test::fnNegotiateToken(kServiceHost));

  std::vector<std::atomic<int>> taken(kTokens);
  std::atomic<int> refused_otherwise{0};
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([&] {
      start.arrive_and_wait();
      for (std::size_t token = 0; token < kTokens; ++token) {
        const NegotiateVerdict verdict = acceptor->fnVerify(tokens[token]);
        if (verdict.accepted) {
          ++taken[token];
          EXPECT_EQ(verdict.principal, "alice@" + std::string(test::KdcServer::kRealm));
          EXPECT_FALSE(verdict.reply_token.empty());
        } else if (verdict.reason.find("replay") == std::string::npos) {
          ++refused_otherwise;
          ADD_FAILURE() << "refused for another reason: " << verdict.reason;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t token = 0; token < kTokens; ++token) EXPECT_EQ(taken[token], 1) << "token " << token;
  EXPECT_EQ(refused_otherwise, 0);
}

}  // namespace
}  // namespace tessary
