/*
 * Checks how four setting texts become sign-in settings, and which texts are refused. Read labels
 * each text with the place it is set in and hands all four to fnSignInSettingsOf. One table holds
 * texts that must be accepted, with the values expected from them; the other holds texts that must
 * throw, with the exact message.
 */
#include "server/service/sign_in_settings.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace tessary {
namespace {

struct SettingsCase {
  std::string admin_auth;
  std::string admin_group;
  std::string logon_auth;
  AdminAuth expected_admin;
  std::string expected_group;
  LogonAuth expected_logon;
};

// The second member is the name a refusal starts with, as in: server.conf [server] logon_auth:
// "yes" is neither none nor negotiate.
ServerSetting Setting(const std::string& value, const std::string& key) { return {value, "server.conf [server] " + key}; }

SignInSettings Read(const std::string& admin_auth, const std::string& admin_group, const std::string& logon_auth,
                    const std::string& keytab = "") {
  return fnSignInSettingsOf(Setting(admin_auth, "admin_auth"), Setting(admin_group, "admin_group"),
                            Setting(logon_auth, "logon_auth"), Setting(keytab, "keytab"));
}

TEST(SignInSettings, ReadsEachWordWhateverItsCaseAndBlanks) {
  // The two mode words are read without regard to case or outer blanks. A group name loses its
  // outer blanks but keeps its case and inner blank, and under address it is dropped: "Ignored
  // Group" gives "".
  const SettingsCase cases[] = {
      {"", "", "", AdminAuth::kAddress, "", LogonAuth::kNone},  // nothing set: today's rules
      {"address", "Ignored Group", "none", AdminAuth::kAddress, "", LogonAuth::kNone},
      {" Negotiate ", " Tessary Admins ", "", AdminAuth::kNegotiate, "Tessary Admins", LogonAuth::kNone},
      {"ADDRESS", "", "NEGOTIATE", AdminAuth::kAddress, "", LogonAuth::kNegotiate},
      {"negotiate", "it", "negotiate\t", AdminAuth::kNegotiate, "it", LogonAuth::kNegotiate},
  };
  for (const SettingsCase& c : cases) {
    const SignInSettings settings = Read(c.admin_auth, c.admin_group, c.logon_auth);
    EXPECT_EQ(settings.rules.admin_auth, c.expected_admin) << c.admin_auth;
    EXPECT_EQ(settings.rules.admin_group, c.expected_group) << c.admin_auth;
    EXPECT_EQ(settings.rules.logon_auth, c.expected_logon) << c.logon_auth;
    EXPECT_EQ(settings.rules.acceptor, nullptr);
  }
  EXPECT_EQ(Read("", "", "", " /etc/tessary/http.keytab ").keytab, "/etc/tessary/http.keytab");
}

TEST(SignInSettings, RefusesValuesItDoesNotKnowAndNegotiateWithoutAGroup) {
  struct Refused {
    std::string admin_auth, admin_group, logon_auth, message;
  };
  const Refused cases[] = {
      {"kerberos", "it", "", "server.conf [server] admin_auth: \"kerberos\" is neither address nor negotiate"},
      {"negotiate,address", "it", "", "server.conf [server] admin_auth: \"negotiate,address\" is neither address nor negotiate"},
      {"", "", "yes", "server.conf [server] logon_auth: \"yes\" is neither none nor negotiate"},
      {"negotiate", "", "", "server.conf [server] admin_group is empty: admin_auth = negotiate needs the administrators' group"},
      {"negotiate", "  \t", "", "server.conf [server] admin_group is empty: admin_auth = negotiate needs the administrators' group"},
  };
  for (const Refused& c : cases) {
    try {
      Read(c.admin_auth, c.admin_group, c.logon_auth);
      // Reached only when Read did not throw; without it, a wrongly accepted value would pass
      // unnoticed.
      ADD_FAILURE() << "taken: " << c.admin_auth << " / " << c.logon_auth;
    } catch (const std::invalid_argument& error) {
      // Compares the whole message, so it must name the right setting and quote the value as
      // given.
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace tessary
