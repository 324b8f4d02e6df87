/*
 * Converts through localtime_r into the caller's own buffer, not shared static storage.
 */
#include "system/local_time.h"

namespace tessary {

std::tm fnLocalTime(std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  return local;
}

}  // namespace tessary
