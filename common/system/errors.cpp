/*
 * Gives the class name of an exception's dynamic type without its namespace, so std::runtime_error
 * gives "runtime_error".
 */
#include "system/errors.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace tessary {

std::string fnErrorClassName(const std::exception& error) {
  const char* mangled = typeid(error).name();
  int status = 0;
  // The demangler allocates its result with malloc, hence free as the deleter.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                   std::free);
  // A failed demangling falls back to the raw type name.
  std::string name = (status == 0 && demangled) ? demangled.get() : mangled;
  const auto scope = name.rfind("::");
  return scope == std::string::npos ? name : name.substr(scope + 2);
}

}  // namespace tessary
