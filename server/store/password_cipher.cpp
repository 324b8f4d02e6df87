/*
 * Turns passwords into prefixed base64 text for storage and back. Sealing passes the plain text to
 * the platform's fnSealBytes, then encodes the result; opening checks the prefix, decodes into the
 * opener's buffer and hands the bytes to fnOpenBytes. Values without the prefix skip both steps
 * and are copied out unchanged.
 */
#include "server/store/password_cipher.h"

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
  values.fill(kNotBase64);
  for (std::size_t i = 0; i < kBase64Alphabet.size(); ++i) {
    values[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<std::uint8_t>(i);
  }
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
      // `count` bytes fill count + 1 digits and the rest is padding: the single byte 0x4d gives
      // the group 0x4d0000, digits 19 and 16, so "TQ==".
      text.push_back(k <= count ? kBase64Alphabet[(group >> (18 - 6 * k)) & 0x3f] : '=');
    }
  }
  return text;
}

// Strict decoding into `bytes` (its buffer reused): padded groups of four, alphabet characters
// only; false otherwise.
bool fnBase64Decode(std::string_view text, std::string& bytes) {
  if (text.size() % 4 != 0) return false;
  // Only the last group may end in padding, one or two characters.
  std::size_t padding = 0;
  if (text.ends_with("==")) {
    padding = 2;
  } else if (text.ends_with('=')) {
    padding = 1;
  }
  // Sized as if there were no padding, because each group writes three bytes; the surplus is cut
  // after the loop. "TQ==" writes 0x4d, 0, 0 and keeps one byte.
  bytes.resize(text.size() / 4 * 3);
  char* out = bytes.data();
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const std::size_t digits = i + 4 == text.size() ? 4 - padding : 4;
    std::uint32_t group = 0;
    std::uint8_t seen = 0;  // every value or-ed together: kNotBase64 leaves bits no digit has
    for (std::size_t k = 0; k < 4; ++k) {
      // Only the padding counted above is read as zero; an '=' anywhere else goes through the
      // table and fails the check below.
      const std::uint8_t value = k < digits ? kBase64Values[static_cast<unsigned char>(text[i + k])] : 0;
      seen |= value;
      group = (group << 6) | value;
    }
    if ((seen & ~0x3fu) != 0) return false;
    *out++ = static_cast<char>(group >> 16);
    *out++ = static_cast<char>(group >> 8);
    *out++ = static_cast<char>(group);
  }
  bytes.resize(bytes.size() - padding);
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
    // fnOpenBytes may have written to `plain` before finding that the value does not open, so
    // those bytes are dropped before the caller can use them.
    plain.clear();
    throw EPasswordError("stored password is damaged or was sealed under another key");
  }
}

}  // namespace tessary
