/*
 * Turns the four sign-in settings into checked rules and a keytab name. One function gathers the
 * current settings and passes them to the other, which works on whatever it is given; a shared
 * helper decides each two-word choice.
 */
#include "server/service/sign_in_settings.h"

#include <stdexcept>

#include "text/text_rules.h"

namespace tessary {
namespace {

// The value of `setting` as one of two words: false for `off` (or an empty setting), true for `on`.
bool fniChosen(const ServerSetting& setting, const char* off, const char* on) {
  // " Negotiate " matches negotiate; the refusal below quotes the text trimmed but in its own
  // case.
  const std::string value = fnLowerAscii(fnTrim(setting.entries));
  if (value.empty() || value == off) return false;
  if (value == on) return true;
  throw std::invalid_argument(setting.source + ": \"" + fnTrim(setting.entries) + "\" is neither " + off + " nor " + on);
}

}  // namespace

SignInSettings fnSignInSettingsOf(const ServerSetting& admin_auth, const ServerSetting& admin_group,
                                  const ServerSetting& logon_auth, const ServerSetting& keytab) {
  SignInSettings settings;
  if (fniChosen(admin_auth, "address", "negotiate")) {
    settings.rules.admin_auth = AdminAuth::kNegotiate;
    // Under address the group is not looked at, so one given there has no effect.
    settings.rules.admin_group = fnTrim(admin_group.entries);
    if (settings.rules.admin_group.empty()) {
      throw std::invalid_argument(admin_group.source + " is empty: admin_auth = negotiate needs the administrators' group");
    }
  }
  if (fniChosen(logon_auth, "none", "negotiate")) settings.rules.logon_auth = LogonAuth::kNegotiate;
  settings.keytab = fnTrim(keytab.entries);
  return settings;
}

SignInSettings fnReadSignInSettings() {
  // C++ fixes no order for these calls, so which failing read is reported first can vary.
  return fnSignInSettingsOf(fnReadAdminAuthSetting(), fnReadAdminGroupSetting(), fnReadLogonAuthSetting(),
                            fnReadKeytabSetting());
}

}  // namespace tessary
