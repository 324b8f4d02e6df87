#include <objbase.h>

#include "directory/adsi_directory.h"
#include "directory/directory.h"

namespace tessary {

std::unique_ptr<Directory> fnOpenMachineDirectory(DirectoryHealthReporter*) { return std::make_unique<AdsiDirectory>(); }

void fnInitDirectoryThread() {
  // A single-threaded apartment, never left: the thread may call ADSI until it ends.
  thread_local const bool initialised = [] {
    CoInitialize(nullptr);
    return true;
  }();
  (void)initialised;
}

}  // namespace tessary
