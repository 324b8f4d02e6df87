#pragma once

#include <string>

namespace tessary::testing {

// Moves the calling process (and the children it starts afterwards) into a network namespace of its
// own in which only the loopback interface is up. Servers started there can take fixed ports (the
// client always asks port 2560) without meeting anything else on the machine, and nothing there can
// leave it. Needs root, or unprivileged user namespaces; the calling process must have one thread.
// Returns empty text on success, else why it could not be done.
std::string fnEnterPrivateLoopbackNetwork();

}  // namespace tessary::testing
