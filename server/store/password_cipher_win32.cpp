// DPAPI in machine scope: the sealed bytes are the data blob of CryptProtectData, which carries its
// own integrity check and opens only on the machine that sealed it, for any account on it (the
// service runs as LocalSystem, the administrator may restore the store under another). Windows keeps
// the key, so nothing is kept in the system folder.

#include <windows.h>
// dpapi.h needs the types of windows.h first.
#include <dpapi.h>

#include <limits>
#include <memory>
#include <string>

#include "server/store/password_cipher.h"

namespace tessary {
namespace {

constexpr DWORD kFlags = CRYPTPROTECT_LOCAL_MACHINE | CRYPTPROTECT_UI_FORBIDDEN;

struct LocalMemoryFree {
  void operator()(BYTE* bytes) const { LocalFree(bytes); }
};

DATA_BLOB fnBlob(std::string_view bytes) {
  return DATA_BLOB{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

// Takes over the output blob of a DPAPI call; wiped before it is freed, as it may be a password.
std::string fnTakeBlob(const DATA_BLOB& blob) {
  const std::unique_ptr<BYTE, LocalMemoryFree> owned(blob.pbData);
  std::string bytes(reinterpret_cast<const char*>(blob.pbData), blob.cbData);
  SecureZeroMemory(blob.pbData, blob.cbData);
  return bytes;
}

}  // namespace

struct PasswordCipher::Key {};

// The system keeps the key; it is never missing, only another machine's.
PasswordCipher::PasswordCipher(const std::string& /*system_dir*/, KeyCreation /*creation*/)
    : key_(std::make_unique<Key>()) {}

std::string PasswordCipher::fnKeyName(const std::string& /*system_dir*/) { return "This machine's DPAPI key"; }

std::string PasswordCipher::fnKeyRemedy(const std::string& /*system_dir*/) {
  return "Move the store back to the machine that sealed its passwords";
}

PasswordCipher::~PasswordCipher() = default;

std::string PasswordCipher::fnSealBytes(std::string_view plain) const {
  if (plain.size() > std::numeric_limits<DWORD>::max()) throw EPasswordError("Password too long to seal");
  DATA_BLOB input = fnBlob(plain);
  DATA_BLOB output{};
  if (!CryptProtectData(&input, nullptr, nullptr, nullptr, nullptr, kFlags, &output)) {
    throw EPasswordError("Unable to seal a password (error " + std::to_string(GetLastError()) + ")");
  }
  return fnTakeBlob(output);
}

// DPAPI keeps no state between values: there is nothing to set up once.
struct PasswordOpener::Context {};

PasswordOpener::PasswordOpener(const PasswordCipher& /*cipher*/) : context_(std::make_unique<Context>()) {}

PasswordOpener::~PasswordOpener() = default;

bool PasswordOpener::fnOpenBytes(std::string_view sealed, std::string& plain) {
  if (sealed.size() > std::numeric_limits<DWORD>::max()) return false;
  DATA_BLOB input = fnBlob(sealed);
  DATA_BLOB output{};
  if (!CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, kFlags, &output)) return false;
  plain = fnTakeBlob(output);
  return true;
}

}  // namespace tessary
