// The program's own PE resources, compiled in by windres (see cmake/TessaryResources.cmake).

#include <windows.h>

#include <string>

#include "settings/resources.h"
#include "text/text_rules.h"

namespace tessary {

std::optional<std::span<const unsigned char>> fnFindResource(std::string_view name, std::string_view type) {
  const std::string name_text(name);
  const std::string type_text(type);
  // Raw data is the predefined type RT_RCDATA (number 10), not a type named "RCDATA".
  const LPCSTR type_id = fnEqualsIgnoreAsciiCase(type, kRawDataType) ? MAKEINTRESOURCEA(10) : type_text.c_str();

  // Resources of the .exe itself; FindResource compares names and types without regard to case.
  const HMODULE module = GetModuleHandleA(nullptr);
  const HRSRC found = FindResourceA(module, name_text.c_str(), type_id);
  if (found == nullptr) return std::nullopt;
  const DWORD size = SizeofResource(module, found);
  const HGLOBAL loaded = LoadResource(module, found);
  // Resource data is mapped with the image and stays valid for the program's lifetime.
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) return std::nullopt;
  return std::span<const unsigned char>(static_cast<const unsigned char*>(bytes), size);
}

}  // namespace tessary
