#pragma once

#include <cstdint>
#include <string>

namespace tessary {

// What became of one drive of the user's list in a logon run.
enum class TDriveOutcome {
  kConnected,
  kServerUnreachable,       // its server did not answer the probe: not attempted
  kRefused,                 // the connection call failed; `code` holds the system's error code
  kSkippedLetterInUse,      // a device or an earlier drive holds the letter
  kSkippedNoLetterOrPath,   // the letter or the path is empty once trimmed
  kSkippedOutOfTime,        // the run's budget was spent before its turn
  kSkippedDriveLayerFailed, // the system's drive services failed for it (no result code)
};

struct TDriveResult {
  std::string sLetter;  // as the run passed it, for example "K"
  std::string sPath;
  TDriveOutcome outcome = TDriveOutcome::kSkippedNoLetterOrPath;
  std::uint32_t code = 0;  // kRefused only
};

}  // namespace tessary
