/*
 * Normalises the account name: trimmed first, then lower-cased in its ASCII letters.
 */
#include "client/user_name.h"

#include "text/text_rules.h"

namespace tessary {

std::string fnGetUserName() { return fnLowerAscii(fnTrim(fnReadAccountName())); }

}  // namespace tessary
