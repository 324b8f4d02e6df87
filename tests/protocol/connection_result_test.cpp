/*
 * Pins the name given to each known Windows connection error code. Success, code 0, has an empty
 * name, and a code outside the table gets one common fallback name.
 */
#include "protocol/connection_result.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

// 1207 lies between the known 1206 and 1208, so a lookup by range would fail here; 0xFFFFFFFF
// tries the top of the 32-bit range.
TEST(ConnectionResult, NamesTheKnownCodes) {
  const std::pair<std::uint32_t, const char*> cases[] = {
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
      {1, "ERROR-DESCONOCIDO"},
      {1207, "ERROR-DESCONOCIDO"},
      {0xFFFFFFFF, "ERROR-DESCONOCIDO"},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(fnConnectionResultName(code), name) << code;
}

}  // namespace
}  // namespace tessary
