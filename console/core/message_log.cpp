/*
 * Formats a timestamp as local-time text; a result that would not fit the buffer comes back empty.
 */
#include "console/core/message_log.h"

#include "system/local_time.h"

namespace tessary {

std::string fnMessageTimeText(std::time_t when) {
  const std::tm local = fnLocalTime(when);
  char text[64] = {};
  const std::size_t length = std::strftime(text, sizeof text, "%d/%b/%y %H:%M:%S", &local);
  return std::string(text, length);
}

}  // namespace tessary
