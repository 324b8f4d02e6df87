#pragma once

#include <string>

namespace tessary {

// The short name of the domain this machine is joined to, as the system spells it (neither trimmed
// nor case-changed); empty text when the machine is in no domain or the answer cannot be had. Never
// throws; safe on any thread.
//
// Windows: the join information of netapi32.dll (a workgroup name never counts).
// Elsewhere: key "domain" of section [directory] in the directory settings file,
// $TESSARY_DIRECTORY_CONF when set, else /etc/tessary/directory.conf.
std::string fnGetDomainName();

}  // namespace tessary
