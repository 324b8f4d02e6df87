#pragma once
// The embedded resources of the running program. Each program that carries resources links exactly
// one table made by the CMake function tessary_add_resources(), which defines fnProgramResources().

#include <span>
#include <string_view>

namespace tessary {

struct EmbeddedResource {
  std::string_view name;
  std::string_view type;  // "RCDATA" for raw data, otherwise a custom type such as "DATABIN"
  std::span<const unsigned char> bytes;
};

// Defined by the generated table linked into the program.
std::span<const EmbeddedResource> fnProgramResources();

}  // namespace tessary
