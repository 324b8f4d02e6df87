/*
 * Converts bytes to Base64 text and back, gathering 24 bits at a time in an integer: three bytes
 * on one side, four characters of 6 bits on the other. The decoder looks characters up in a
 * reverse table built at compile time from the encoder's alphabet, so the two cannot drift apart.
 * Decoding is strict and gives nullopt instead of a partial result.
 */
#include "text/base64.h"

#include <array>
#include <cstdint>

namespace tessary {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kNotInAlphabet = 0xff;

constexpr std::array<std::uint8_t, 256> fnMakeValues() {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotInAlphabet);
  // The cast keeps the index from being negative where char is signed; the decoder's lookup needs
  // it for bytes of 0x80 and above.
  for (std::uint8_t value = 0; value < 64; ++value) values[static_cast<unsigned char>(kAlphabet[value])] = value;
  return values;
}
constexpr std::array<std::uint8_t, 256> kValues = fnMakeValues();

}  // namespace

std::string fnBase64Encode(std::string_view bytes) {
  std::string text;
  // Each started group of three takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    const std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 16 |
                                static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
                                static_cast<unsigned char>(bytes[at + 2]);
    // Takes the highest 6 bits first: "Man" is 0x4D616E, whose parts 19, 22, 5 and 46 give "TWFu".
    for (int shift = 18; shift >= 0; shift -= 6) text += kAlphabet[(group >> shift) & 0x3f];
  }
  const std::size_t left = bytes.size() - at;
  // One leftover byte gives two characters and "==", two give three characters and "=". The
  // unfilled low bits stay zero, as the decoder demands.
  if (left > 0) {
    std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 16;
    if (left == 2) group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    text += kAlphabet[(group >> 18) & 0x3f];
    text += kAlphabet[(group >> 12) & 0x3f];
    text += left == 2 ? kAlphabet[(group >> 6) & 0x3f] : '=';
    text += '=';
  }
  return text;
}

std::optional<std::string> fnBase64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  // A non-empty text has at least four characters here, so looking at the last but one is within
  // range.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  std::uint32_t group = 0;
  const std::size_t data_length = text.size() - padding;
  for (std::size_t at = 0; at < data_length; ++at) {
    const std::uint8_t value = kValues[static_cast<unsigned char>(text[at])];
    if (value == kNotInAlphabet) return std::nullopt;  // '=' before the end included
    group = group << 6 | value;
    if (at % 4 == 3) {
      bytes += static_cast<char>(group >> 16);
      bytes += static_cast<char>(group >> 8 & 0xff);
      bytes += static_cast<char>(group & 0xff);
      group = 0;
    }
  }
  if (padding == 2) {
    // Two characters carry 12 bits for one byte, so the low 4 must be zero: "TQ==" gives 1232, and
    // 1232 >> 4 is 77, "M". "TR==" gives 1233 and is refused, so no two texts decode to the same
    // bytes.
    if ((group & 0xf) != 0) return std::nullopt;
    bytes += static_cast<char>(group >> 4);
  } else if (padding == 1) {
    // Three characters carry 18 bits for two bytes, which leaves 2 spare bits to check.
    if ((group & 0x3) != 0) return std::nullopt;
    bytes += static_cast<char>(group >> 10);
    bytes += static_cast<char>(group >> 2 & 0xff);
  }
  return bytes;
}

}  // namespace tessary
