#include "server/password_cipher.h"

#include <algorithm>
#include <cstdint>

namespace tessary {
namespace {

constexpr std::string_view kSealedPrefix = "enc1:";
constexpr std::string_view kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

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
      text.push_back(k <= count ? kBase64Alphabet[(group >> (18 - 6 * k)) & 0x3f] : '=');
    }
  }
  return text;
}

// Strict decoding: padded groups of four, alphabet characters only; nullopt otherwise.
std::optional<std::string> fnBase64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string bytes;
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
        const auto at = kBase64Alphabet.find(c);
        if (at == std::string_view::npos || padding > 0) return std::nullopt;
        value = static_cast<std::uint32_t>(at);
      }
      group = (group << 6) | value;
    }
    for (std::size_t k = 0; k < 3 - padding; ++k) bytes.push_back(static_cast<char>((group >> (16 - 8 * k)) & 0xff));
  }
  return bytes;
}

}  // namespace

std::string PasswordCipher::fnSeal(std::string_view plain) const {
  return std::string(kSealedPrefix) + fnBase64Encode(fnSealBytes(plain));
}

bool PasswordCipher::fniIsSealed(std::string_view stored) { return stored.starts_with(kSealedPrefix); }

std::string PasswordCipher::fnUnseal(std::string_view stored) const {
  if (!fniIsSealed(stored)) return std::string(stored);
  const auto sealed = fnBase64Decode(stored.substr(kSealedPrefix.size()));
  std::optional<std::string> plain;
  if (sealed) plain = fnUnsealBytes(*sealed);
  if (!plain) throw EPasswordError("stored password is damaged or was sealed under another key");
  return *plain;
}

}  // namespace tessary
