/*
 * Finds a code's name by scanning a compile-time table; the view returned points at a string
 * literal, so it stays valid for the whole run.
 */
#include "protocol/connection_result.h"

#include <array>
#include <utility>

namespace tessary {

std::string_view fnConnectionResultName(std::uint32_t code) {
  // The size must follow the rows: one too many fails to compile, one too few leaves a trailing
  // zero entry.
  static constexpr std::array<std::pair<std::uint32_t, std::string_view>, 17> kNames = {{
      {0, ""},
      {5, "ERROR_ACCESS_DENIED"},
      {66, "ERROR_BAD_DEV_TYPE"},
      {67, "ERROR_BAD_NET_NAME"},
      {85, "ERROR_ALREADY_ASSIGNED"},
      {86, "ERROR_INVALID_PASSWORD"},
      {170, "ERROR_BUSY"},
      {1200, "ERROR_BAD_DEVICE"},
      {1202, "ERROR_DEVICE_ALREADY_REMEMBERED"},
      {1203, "ERROR_NO_NET_OR_BAD_PATH"},
      {1204, "ERROR_BAD_PROVIDER"},
      {1205, "ERROR_CANNOT_OPEN_PROFILE"},
      {1206, "ERROR_BAD_PROFILE"},
      {1208, "ERROR_EXTENDED_ERROR"},
      {1222, "ERROR_NO_NETWORK"},
      {1223, "ERROR_CANCELLED"},
      {2250, "ERROR_NOT_CONNECTED"},
  }};
  for (const auto& [known, name] : kNames) {
    if (known == code) return name;
  }
  return "ERROR-DESCONOCIDO";
}

}  // namespace tessary
