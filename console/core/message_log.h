#pragma once
// The console's message list: every command reports its outcome here. Entries are only appended.

#include <ctime>
#include <string>
#include <vector>

namespace tessary {

enum class EntryKind { kSuccess = 1, kWarning = 3, kError = 4 };

struct MessageEntry {
  EntryKind kind = EntryKind::kSuccess;
  std::string text;
  std::time_t when = 0;
};

// "dd/mmm/yy hh:nn:ss" in local time, the month by the C library's current locale.
std::string fnMessageTimeText(std::time_t when);

}  // namespace tessary
