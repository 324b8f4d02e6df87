#pragma once
// Which help topic the console opens. The help folder holds the topics as HTML, index.html (the
// table of contents) and context_map.txt, whose lines "<number> <alias> <topic file>" give each
// context number its topic; "#" starts a comment line.

#include <optional>
#include <string>
#include <string_view>

namespace tessary {

inline constexpr std::string_view kHelpContentsFile = "index.html";
inline constexpr std::string_view kHelpContextMapFile = "context_map.txt";
// "Deploy using a Group Policy Logon GPO": the topic on deploying the client.
inline constexpr int kDeployGpoHelpContext = 12;

// The topic file that `context_map` (the text of context_map.txt) names for `context`; nullopt
// when it names none, or names something that is not a plain file name in the help folder.
std::optional<std::string> fnHelpTopicFile(std::string_view context_map, int context);

}  // namespace tessary
