// The server's SSPI check of Negotiate tokens, as a Windows program under Wine, against the test
// realm of tessary_negotiate_realm (wine_negotiate_test.sh): KRB5_CONFIG names the realm,
// KRB5_KTNAME the service's keytab, KRB5CCNAME ana's tickets. The genuine tokens come from SSPI's
// client side in this process.

#define SECURITY_WIN32
#include <windows.h>
#include <security.h>

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/http/negotiate_acceptor.h"
#include "text/base64.h"

namespace tessary {
namespace {

// The raw token SSPI's client side makes for a ticket to `service`, as ana.
std::string fnTokenFor(const wchar_t* service) {
  wchar_t package[] = L"Negotiate";
  CredHandle credentials{};
  TimeStamp expiry{};
  if (AcquireCredentialsHandleW(nullptr, package, SECPKG_CRED_OUTBOUND, nullptr, nullptr, nullptr, nullptr,
                                &credentials, &expiry) != SEC_E_OK) {
    throw std::runtime_error("no outbound credentials");
  }
  std::vector<char> token(64 * 1024);
  SecBuffer output{static_cast<unsigned long>(token.size()), SECBUFFER_TOKEN, token.data()};
  SecBufferDesc output_list{SECBUFFER_VERSION, 1, &output};
  CtxtHandle context{};
  unsigned long attributes = 0;
  const SECURITY_STATUS status =
      InitializeSecurityContextW(&credentials, nullptr, const_cast<wchar_t*>(service), ISC_REQ_MUTUAL_AUTH, 0,
                                 SECURITY_NATIVE_DREP, nullptr, 0, &context, &output_list, &attributes, &expiry);
  if (status >= 0) DeleteSecurityContext(&context);
  FreeCredentialsHandle(&credentials);
  if (status < 0 || output.cbBuffer == 0) throw std::runtime_error("no token for the service");
  return std::string(token.data(), output.cbBuffer);
}

std::string fnTicketFor(const wchar_t* service) { return fnBase64Encode(fnTokenFor(service)); }

// Wine's Kerberos package answers SECPKG_ATTR_NAMES with SEC_E_UNSUPPORTED_FUNCTION: there the ticket
// passes every check but the client's name, and the verdict says so. On Windows it is accepted.
void fnExpectGenuine(const NegotiateVerdict& verdict) {
  if (verdict.accepted) {
    EXPECT_EQ(verdict.principal, "ana@TEST.EXAMPLE");
    EXPECT_NE(verdict.reply_token, "");
    EXPECT_TRUE(fnBase64Decode(verdict.reply_token).has_value());
  } else {
    EXPECT_EQ(verdict.reason.rfind("the ticket is valid but SSPI does not give the client's name", 0), 0u)
        << verdict.reason;
    EXPECT_EQ(verdict.principal, "");
  }
}

TEST(NegotiateAcceptorOnSspi, RefusesWhatIsNoTicketOfThisServiceWithAReason) {
  const std::unique_ptr<NegotiateAcceptor> acceptor = fnMakeNegotiateAcceptor("ignored on Windows");
  const std::string genuine = fnTokenFor(L"HTTP/localhost");
  struct Case {
    std::string token;
    const char* reason_starts;
  };
  const Case cases[] = {
      {"", "the header holds no token"},
      {std::string(64001, 'A'), "the token is longer than 64000 characters"},
      {"not base64!", "the token is no base64"},
      {"YWJj\r\n", "the token is no base64"},
      {fnBase64Encode("garbage, not a token"), "SSPI refused the token: "},
      {fnBase64Encode(std::string(48000, '\x60')), "SSPI refused the token: "},  // the largest allowed, no ticket
      {fnBase64Encode(genuine.substr(0, genuine.size() / 2)), "SSPI refused the token: "},  // cut short
      {fnTicketFor(L"tessary-svc"), "SSPI refused the token: "},  // a ticket for another principal
  };
  // Each case twice: a refusal leaves nothing behind that changes the next one.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      const NegotiateVerdict verdict = acceptor->fnVerify(c.token);
      EXPECT_FALSE(verdict.accepted) << c.reason_starts;
      EXPECT_EQ(verdict.principal, "");
      EXPECT_EQ(verdict.reply_token, "");
      EXPECT_EQ(verdict.reason.rfind(c.reason_starts, 0), 0u) << verdict.reason;
      if (c.token.size() > 8) {
        EXPECT_EQ(verdict.reason.find(c.token.substr(0, 8)), std::string::npos) << "the reason shows the token";
      }
    }
  }
}

TEST(NegotiateAcceptorOnSspi, ChecksAGenuineTicketOnceAndRefusesItsReplay) {
  const std::unique_ptr<NegotiateAcceptor> acceptor = fnMakeNegotiateAcceptor("");
  const std::string ticket = fnTicketFor(L"HTTP/localhost");
  fnExpectGenuine(acceptor->fnVerify(ticket));

  const NegotiateVerdict replayed = acceptor->fnVerify(ticket);
  EXPECT_FALSE(replayed.accepted);
  EXPECT_EQ(replayed.reason.rfind("SSPI refused the token: ", 0), 0u) << replayed.reason;
  EXPECT_EQ(replayed.principal, "");
}

TEST(NegotiateAcceptorOnSspi, JudgesTokensFromManyThreadsEachOnItsOwn) {
  const std::unique_ptr<NegotiateAcceptor> acceptor = fnMakeNegotiateAcceptor("");
  constexpr int kThreads = 4;
  constexpr int kEach = 10;
  std::vector<std::vector<std::string>> tickets(kThreads);
  for (auto& list : tickets) {
    for (int i = 0; i < kEach; ++i) list.push_back(fnTicketFor(L"HTTP/localhost"));
  }
  std::vector<std::future<std::vector<NegotiateVerdict>>> runs;
  for (int thread = 0; thread < kThreads; ++thread) {
    runs.push_back(std::async(std::launch::async, [&acceptor, &list = tickets[thread]] {
      std::vector<NegotiateVerdict> verdicts;
      for (const std::string& ticket : list) {
        verdicts.push_back(acceptor->fnVerify(ticket));
        verdicts.push_back(acceptor->fnVerify(fnBase64Encode("garbage, not a token")));
      }
      return verdicts;
    }));
  }
  for (auto& run : runs) {
    const std::vector<NegotiateVerdict> verdicts = run.get();
    ASSERT_EQ(verdicts.size(), 2u * kEach);
    for (std::size_t i = 0; i < verdicts.size(); i += 2) {
      fnExpectGenuine(verdicts[i]);
      EXPECT_FALSE(verdicts[i + 1].accepted);
      EXPECT_EQ(verdicts[i + 1].reason.rfind("SSPI refused the token: ", 0), 0u) << verdicts[i + 1].reason;
    }
  }
}

// Run with KRB5_KTNAME naming a keytab that does not exist: under Wine the service's credentials
// are the keytab's.
TEST(NegotiateAcceptorWithoutKeytab, CannotBeMade) {
  try {
    fnMakeNegotiateAcceptor("");
    ADD_FAILURE() << "made without credentials";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()).rfind("No credentials of the service's account to accept Kerberos tickets with: ", 0),
              0u)
        << error.what();
  }
}

}  // namespace
}  // namespace tessary
