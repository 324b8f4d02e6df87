/*
 * Loads the key of a store's passwords, tries it on the values already sealed, and words the
 * repair text for the log. A failed load comes back as text in problem, not as an exception;
 * sealing then needs an empty problem, opening only a cipher.
 */
#include "server/store/password_key.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "server/store/assignment_store.h"

namespace tessary {

std::string PasswordKey::fnSeal(std::string_view plain) const {
  if (plain.empty()) return "";
  // Not a test of cipher: a key that loaded but opens none of the sealed values has one too. An
  // empty problem must come with a non-null cipher, which the next line dereferences.
  if (!problem.empty()) throw EStoreError("No password can be sealed: " + std::string(problem));
  return cipher->fnSeal(plain);
}

const PasswordCipher& PasswordKey::fnOpener() const {
  if (cipher == nullptr) throw EStoreError("No password can be opened: " + std::string(problem));
  return *cipher;
}

KeyState fnLoadKey(const std::vector<std::string>& stored, const std::string& system_dir) {
  std::vector<std::string> sealed;
  for (const std::string& value : stored) {
    if (PasswordCipher::fniIsSealed(value)) sealed.push_back(value);
  }
  KeyState state;
  state.sealed_count = sealed.size();
  try {
    state.cipher = std::make_unique<PasswordCipher>(system_dir, sealed.empty() ? KeyCreation::kAllowed
                                                                               : KeyCreation::kForbidden);
  } catch (const std::exception& error) {
    state.problem = error.what();
    return state;
  }
  const auto opens = [&](const std::string& value) {
    try {
      state.cipher->fnUnseal(value);
      return true;
    } catch (const EPasswordError&) {
      return false;
    }
  };
  // One value that opens is enough: if 1 of 3 does, problem stays empty. none_of is true of an
  // empty list, hence the first test.
  if (!sealed.empty() && std::none_of(sealed.begin(), sealed.end(), opens)) {
    state.problem = PasswordCipher::fnKeyName(system_dir) + " does not open the store's sealed passwords";
  }
  return state;
}

std::string fnKeyRepairText(const KeyState& state, const std::string& system_dir) {
  if (state.problem.empty()) return "";
  std::string report = state.problem + ". ";
  if (state.sealed_count > 0) {
    report += "The store holds " + std::to_string(state.sealed_count) +
              " sealed passwords, kept as they are; no new key was made. ";
  }
  return report + PasswordCipher::fnKeyRemedy(system_dir) +
         " and restart the service. Until then getall and the changes that give a password fail; "
         "everything else works.";
}

}  // namespace tessary
