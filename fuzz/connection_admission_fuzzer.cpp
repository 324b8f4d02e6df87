// The listener's admission rules under sequences libFuzzer picks: every step is checked against the
// reference model, and ASan sees any slot or share left pointing at a connection that is gone.
//
// Input: two bytes of limits, then three bytes a step: the action, the address, the connection.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "server/http/connection_admission.h"
#include "tests/connection_admission_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessary;
  if (size < 2) return 0;
  const std::size_t max_connections = 1 + data[0] % 16;
  const std::size_t max_per_address = 1 + data[1] % 8;
  const std::vector<std::string> addresses{"127.0.0.1", "127.2.0.1", "127.2.0.2", "::1", "10.0.0.9", "fe80::1"};
  ConnectionAdmission real(max_connections, max_per_address);
  admission_model::AdmissionModel model(max_connections, max_per_address);
  for (std::size_t at = 2; at + 3 <= size; at += 3) {
    const auto action = static_cast<admission_model::Action>(data[at] % 4);
    const std::string& address = addresses[data[at + 1] % addresses.size()];
    const std::string differences = admission_model::Step(real, model, action, address, data[at + 2], addresses);
    if (!differences.empty()) std::fprintf(stderr, "step %zu: %s\n", (at - 2) / 3, differences.c_str());
    TESSARY_FUZZ_CHECK(differences.empty());
  }
  return 0;
}
