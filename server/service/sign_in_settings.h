#pragma once
// The sign-in settings (server_settings.h) read into the rules the handler follows.

#include <string>

#include "server/http/sign_in_rules.h"
#include "server/service/server_settings.h"

namespace tessary {

struct SignInSettings {
  SignInRules rules;   // without the acceptor, which the service makes from `keytab`
  std::string keytab;  // empty: the Kerberos library's default
};

// admin_auth is "address" (also when empty) or "negotiate", logon_auth "none" (also when empty) or
// "negotiate", both without regard to case or blanks around them; admin_group (trimmed) must be
// given with admin_auth = negotiate. Throws std::invalid_argument naming the setting's source and
// the value it refuses.
SignInSettings fnSignInSettingsOf(const ServerSetting& admin_auth, const ServerSetting& admin_group,
                                  const ServerSetting& logon_auth, const ServerSetting& keytab);

// fnSignInSettingsOf over the settings as they are now. Throws as it does, and as the settings'
// reading does.
SignInSettings fnReadSignInSettings();

}  // namespace tessary
