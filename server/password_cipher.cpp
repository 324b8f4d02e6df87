/*
 * Turns a password into text that can be stored and back again. Sealing writes the sealed bytes as
 * Base64 behind a fixed prefix. On reading, that prefix alone decides whether the text is decoded
 * and opened or passed through unchanged as plain. The one-shot unseal runs through a temporary
 * PasswordOpener, whose decoding buffer is reused when one opener handles many passwords.
 */
#include "server/password_cipher.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tessary {
namespace {

constexpr std::string_view kSealedPrefix = "enc1:";
constexpr std::string_view kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::uint8_t kNotBase64 = 0xff;
// The value of each character in the alphabet, kNotBase64 for every other byte.
constexpr auto kBase64Values = [] {
  std::array<std::uint8_t, 256> values{};
  // Filled first, because the zero from initialization is itself a valid value, that of 'A'.
  values.fill(kNotBase64);
  for (std::size_t i = 0; i < kBase64Alphabet.size(); ++i) values[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<std::uint8_t>(i);
  return values;
}();

std::string fnBase64Encode(std::string_view bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      group = (group << 8) | (k < count ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      // A group of count bytes needs count + 1 characters, and '=' fills the rest: the single byte
      // "A" (0x41) gives the group 0x410000 and the text "QQ==".
      text.push_back(k <= count ? kBase64Alphabet[(group >> (18 - 6 * k)) & 0x3f] : '=');
    }
  }
  return text;
}

// Strict decoding into `bytes` (its buffer reused): padded groups of four, alphabet characters
// only; false otherwise.
bool fnBase64Decode(std::string_view text, std::string& bytes) {
  bytes.clear();
  if (text.size() % 4 != 0) return false;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    std::size_t padding = 0;
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      std::uint32_t value = 0;
      if (c == '=' && last && k >= 2) {
        ++padding;
      } else {
        const std::uint8_t at = kBase64Values[static_cast<unsigned char>(c)];
        // Once a '=' was seen, only another '=' may follow, so "QQ=A" is refused.
        if (at == kNotBase64 || padding > 0) return false;
        value = at;
      }
      group = (group << 6) | value;
    }
    // Each '=' takes one byte off the three: "QQ==" yields only 0x41.
    for (std::size_t k = 0; k < 3 - padding; ++k) bytes.push_back(static_cast<char>((group >> (16 - 8 * k)) & 0xff));
  }
  return true;
}

}  // namespace

std::string PasswordCipher::fnSeal(std::string_view plain) const {
  return std::string(kSealedPrefix) + fnBase64Encode(fnSealBytes(plain));
}

bool PasswordCipher::fniIsSealed(std::string_view stored) { return stored.starts_with(kSealedPrefix); }

std::string PasswordCipher::fnUnseal(std::string_view stored) const {
  std::string plain;
  PasswordOpener(*this).fnOpen(stored, plain);
  return plain;
}

void PasswordOpener::fnOpen(std::string_view stored, std::string& plain) {
  if (!PasswordCipher::fniIsSealed(stored)) {
    plain.assign(stored);
    return;
  }
  if (!fnBase64Decode(stored.substr(kSealedPrefix.size()), sealed_) || !fnOpenBytes(sealed_, plain)) {
    // The caller's string may hold an earlier password or a partial result, so it is emptied
    // before the throw.
    plain.clear();
    throw EPasswordError("stored password is damaged or was sealed under another key");
  }
}

}  // namespace tessary
