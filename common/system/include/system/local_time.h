#pragma once

#include <ctime>

namespace tessary {

// The broken-down local time of `when`; safe to call from any thread.
std::tm fnLocalTime(std::time_t when);

}  // namespace tessary
