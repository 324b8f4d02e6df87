#pragma once
// Keeps the passwords of drive connections unreadable at rest. A sealed value is "enc1:" followed
// by base64 of the platform's sealed bytes (Linux: AES-256-GCM under the key file "netdrivebd.key"
// in the system folder; Windows: DPAPI). A value without the prefix is plain text written by an
// older server and reads back unchanged.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tessary {

// A sealed value that does not open: damaged, or sealed under another key.
class EPasswordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether a missing key may be made: only while no sealed value exists, since a new key beside
// sealed values would leave them unreadable for good.
enum class KeyCreation { kAllowed, kForbidden };

class PasswordCipher {
 public:
  // Loads the key kept in `system_dir` (ending in a separator), making it when it is missing and
  // `creation` allows. Throws EInOutError when the key can be neither read nor made, EPasswordError
  // when it is missing and may not be made. On Windows the system keeps the key and `system_dir` is
  // not used.
  explicit PasswordCipher(const std::string& system_dir, KeyCreation creation = KeyCreation::kAllowed);
  ~PasswordCipher();
  PasswordCipher(const PasswordCipher&) = delete;
  PasswordCipher& operator=(const PasswordCipher&) = delete;

  // Every call gives a different sealed text, even for the same password.
  std::string fnSeal(std::string_view plain) const;
  // The password of a stored value; throws EPasswordError when a sealed value does not open. For
  // many values, a PasswordOpener sets the key up once for all of them.
  std::string fnUnseal(std::string_view stored) const;

  // Whether a stored value is sealed (carries the prefix) rather than plain text.
  static bool fniIsSealed(std::string_view stored);

  // For messages to the administrator: what the key is ("The key file /var/lib/tessary/netdrivebd.key")
  // and how to put the right one back.
  static std::string fnKeyName(const std::string& system_dir);
  static std::string fnKeyRemedy(const std::string& system_dir);

 private:
  friend class PasswordOpener;
  // The platform part: raw bytes in, raw bytes out.
  std::string fnSealBytes(std::string_view plain) const;

  struct Key;
  std::unique_ptr<Key> key_;
};

// Opens stored values one after another with what the key needs set up once, not once per value:
// a listing opens thousands. Used by one thread at a time; must not outlive its cipher.
class PasswordOpener {
 public:
  explicit PasswordOpener(const PasswordCipher& cipher);
  ~PasswordOpener();
  PasswordOpener(const PasswordOpener&) = delete;
  PasswordOpener& operator=(const PasswordOpener&) = delete;

  // The password of `stored` into `plain`, whose buffer is reused. Throws EPasswordError when a
  // sealed value does not open, leaving `plain` empty; the opener stays usable for the next value.
  void fnOpen(std::string_view stored, std::string& plain);

 private:
  // The platform part: the sealed bytes into `plain`; false when they do not open.
  bool fnOpenBytes(std::string_view sealed, std::string& plain);

  struct Context;
  std::unique_ptr<Context> context_;
  std::string sealed_;  // the bytes of the value being opened; kept for its buffer
};

}  // namespace tessary
