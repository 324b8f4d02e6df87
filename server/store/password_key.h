#pragma once
// The store's rules for its passwords' key: when a key may be made, when the one found is wrong, what
// a store can still do without a usable key, and what the log tells the administrator to mend it.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/store/password_cipher.h"

namespace tessary {

// What an open store can do with passwords; fixed when it is opened.
struct PasswordKey {
  const PasswordCipher* cipher;  // null: no key could be loaded
  std::string_view problem;      // what is wrong with the key; empty when nothing is

  // An empty password has nothing to hide and is kept as empty text, so it needs no key. No other
  // is sealed under a key that is wrong: the store would then hold values under two keys. Throws
  // EStoreError.
  std::string fnSeal(std::string_view plain) const;

  // A key that is not the sealing one is still tried: each value that does not open fails alone.
  // Throws EStoreError when there is no key at all.
  const PasswordCipher& fnOpener() const;
};

// The key's state after loading it for the store `database` holds.
struct KeyState {
  std::unique_ptr<PasswordCipher> cipher;  // null when no key could be loaded
  std::string problem;                     // empty: the key is there and opens the sealed values
  std::size_t sealed_count = 0;
};

// Loads the key of `system_dir` for a store holding the passwords `stored` (sealed or plain). A
// missing key is made only while the store holds no sealed value: beside sealed values a new key
// would leave them unreadable for good.
KeyState fnLoadKey(const std::vector<std::string>& stored, const std::string& system_dir);

// The log line telling what is wrong with the key and how to mend it; empty when nothing is.
std::string fnKeyRepairText(const KeyState& state, const std::string& system_dir);

}  // namespace tessary
