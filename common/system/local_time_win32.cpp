/*
 * Converts through localtime_s, which takes the destination first, unlike localtime_r.
 */
#include "system/local_time.h"

namespace tessary {

std::tm fnLocalTime(std::time_t when) {
  std::tm local{};
  ::localtime_s(&local, &when);
  return local;
}

}  // namespace tessary
