// The directory file: any content, read as the server reads it at a logon and the console's picker
// lists it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "directory/file_directory.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One in-memory file, rewritten for each input; a new object reads it afresh.
  static const int file = memfd_create("directory.txt", MFD_CLOEXEC);
  static const std::string path = "/proc/self/fd/" + std::to_string(file);
  if (file < 0 || ftruncate(file, 0) != 0 || pwrite(file, data, size, 0) != static_cast<ssize_t>(size)) std::abort();

  tessary::FileDirectory directory(path, "EXAMPLE");
  try {
    for (const std::string& user : directory.ListDomainObjects("example", tessary::DirectoryClass::User)) {
      const auto groups = directory.ListUserGroups("EXAMPLE", user);
      TESSARY_FUZZ_CHECK(directory.ListUserGroups("other", user).empty());
      for (const std::string& group : groups) TESSARY_FUZZ_CHECK(!group.empty());
    }
    (void)directory.ListDomainObjects("example", tessary::DirectoryClass::Group);
  } catch (const tessary::EDirectoryError&) {
    // a malformed file is refused, naming the line
  }
  return 0;
}
