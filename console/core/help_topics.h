#pragma once
// Which help topic the console opens. The help is one HTML Help file, "help.chm", on every system:
// Windows shows it with its own viewer, the Linux console reads it itself. Its table of contents is
// the topic index.html; a context number leads to a topic through the file's #IVB table (pairs of
// little-endian 32-bit words: context number, offset of the topic's name in #STRINGS; the table
// starts with its own size in bytes) and #STRINGS (NUL-terminated names).

#include <optional>
#include <string>
#include <string_view>

namespace tessary {

inline constexpr std::string_view kHelpFileName = "help.chm";
inline constexpr std::string_view kHelpContentsFile = "index.html";
// "Deploy using a Group Policy Logon GPO": the topic on deploying the client.
inline constexpr int kDeployGpoHelpContext = 12;

// The topic that the help file's #IVB and #STRINGS give `context`, without a leading "/"; nullopt
// when the table lists no such context, or the entry leads outside #STRINGS, to no name, or to a
// name that is no topic inside the file (a URL, a path that climbs out).
std::optional<std::string> fnHelpContextTopic(std::string_view ivb, std::string_view strings, int context);

}  // namespace tessary
