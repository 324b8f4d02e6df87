#pragma once
// Conversions between UTF-8, the encoding of everything on the wire, and the system's ANSI code page,
// the encoding of the client's own text and of every Windows call it makes. On Linux the system's
// text is UTF-8, so only invalid sequences change.

#include <string>
#include <string_view>

namespace tessary {

// `utf8` decoded as one whole (so a character is never split) and re-encoded in the ANSI code page.
// Invalid sequences and characters that the code page lacks become "?".
std::string fnUtf8ToAnsi(std::string_view utf8);

// `ansi` (text in the ANSI code page) re-encoded as UTF-8.
std::string fnAnsiToUtf8(std::string_view ansi);

}  // namespace tessary
