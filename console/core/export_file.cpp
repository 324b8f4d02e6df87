/*
 * Writes assignments as text lines of key=value pairs joined by "&", and reads such files back for
 * import. Reading first brings the whole file to UTF-8, then cuts it into lines and parses each
 * one on its own, so a bad line carries a fault without stopping the rest. Values are
 * percent-encoded on writing and decoded after splitting, so separators inside them survive. The
 * two fnAssignmentKey overloads reduce stored rows and parsed lines to the same form, so that they
 * can be compared.
 */
#include "console/core/export_file.h"

#include <algorithm>
#include <array>

#include "protocol/url_text.h"
#include "protocol/wire.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

// The order matters: fnExportLine pairs these keys with its values by position.
constexpr std::array<std::string_view, 8> kLineKeys = {kKeyType,       kKeyUserName,    kKeyGroupName,   kKeyLetter,
                                                        kKeyPath,       kKeyOwnAccount,  kKeyOwnUserName, kKeyOwnPassword};

// Windows-1252's characters for the bytes 0x80 to 0x9F (0 where it has none); the others are
// Latin-1's.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// 0x20AC falls in the three-byte range and becomes E2 82 AC. Callers replace surrogates
// beforehand, as this function does not check for them.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string FromWindows1252(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 4);
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    const char32_t mapped = code >= 0x80 && code < 0xA0 ? kWindows1252High[code - 0x80] : code;
    // Bytes with no character in the table become U+FFFD, so they stay visible instead of
    // vanishing.
    AppendUtf8(text, mapped != 0 ? mapped : 0xFFFD);
  }
  return text;
}

// UTF-16 (after its byte-order mark) as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string FromUtf16(std::string_view bytes, bool big_endian) {
  std::string text;
  const auto unit = [&](std::size_t i) -> char16_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a);
  };
  // Stops before a lone last byte, which makes no full unit and is dropped.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t first = unit(i);
    if (first >= 0xD800 && first < 0xDC00 && i + 3 < bytes.size()) {
      const char16_t second = unit(i + 2);
      if (second >= 0xDC00 && second < 0xE000) {
        // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of 2
        // passes over the second unit.
        AppendUtf8(text, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
        i += 2;
        continue;
      }
    }
    // Only the unpaired unit is replaced; the one after it is read in its own right.
    AppendUtf8(text, first >= 0xD800 && first < 0xE000 ? 0xFFFD : first);
  }
  return text;
}

// Byte-order marks are tested first and cut off, or they would stick to the first key and make it
// unknown. Without a mark, text that comes back unchanged from the replacement is valid UTF-8 and
// kept; otherwise it is converted from Windows-1252.
std::string FileText(std::string_view bytes) {
  // A file marked as UTF-8 stays UTF-8: a byte that breaks it becomes U+FFFD, as the server would
  // store it.
  if (bytes.starts_with("\xEF\xBB\xBF")) return fnReplaceInvalidUtf8(bytes.substr(3), "\xEF\xBF\xBD");
  if (bytes.starts_with("\xFF\xFE")) return FromUtf16(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return FromUtf16(bytes.substr(2), true);
  // Whatever is not valid UTF-8 is 8-bit text.
  if (fnReplaceInvalidUtf8(bytes, "\x01") == bytes) return std::string(bytes);
  return FromWindows1252(bytes);
}

bool IsLineKey(std::string_view key) {
  return std::any_of(kLineKeys.begin(), kLineKeys.end(), [key](std::string_view known) { return fnEqualsIgnoreAsciiCase(known, key); });
}

const std::string* ValueOf(const QueryPairs& pairs, std::string_view key) {
  for (const auto& [name, value] : pairs) {
    if (fnEqualsIgnoreAsciiCase(name, key)) return &value;
  }
  return nullptr;
}

// At the first fault the line is given up, and pairs read so far stay in the result, so callers
// must check fault before using them. A trailing "&" is a fault too, since it leaves an empty
// piece without "=".
ImportLine ReadLine(std::string_view line, std::size_t number) {
  ImportLine read{number, {}, std::nullopt};
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(line.find('&', start), line.size());
    const std::string_view piece = line.substr(start, end - start);
    const std::size_t equals = piece.find('=');
    if (equals == std::string_view::npos) {
      read.fault = "a piece without \"=\"";
      return read;
    }
    const std::string_view key = piece.substr(0, equals);
    if (!IsLineKey(key)) {
      read.fault = "an unknown key";
      return read;
    }
    if (ValueOf(read.pairs, key)) {
      read.fault = "a key given twice";
      return read;
    }
    // Only the first "=" splits the piece, so a raw value may contain more of them.
    read.pairs.emplace_back(std::string(key), std::string(piece.substr(equals + 1)));
    if (end == line.size()) break;
    start = end + 1;
  }
  // Encoded lines never hold a "\" (it is written %5C); older raw lines do in every UNC path.
  const std::string* path = ValueOf(read.pairs, kKeyPath);
  const bool raw = path && path->find('\\') != std::string::npos;
  // Decided once the whole line is read, because the path shows which form it is and may come
  // anywhere. Raw values stay as they are, so a "%" in an old password is not taken for an escape;
  // in encoded ones a "+" remains a plus.
  if (!raw) {
    for (auto& pair : read.pairs) pair.second = fnDecodeUrlText(pair.second, /*plus_is_blank=*/false);
  }
  return read;
}

}  // namespace

// The password is written readable apart from the encoding, so files made from this text must be
// kept private.
std::string fnExportLine(const DriveAssignment& row) {
  const std::array<std::string, kLineKeys.size()> values = {
      std::to_string(row.ndtype), row.ndusername, row.ndgroupname,  row.ndletter,
      row.ndpath,                 std::to_string(row.ndcususr), row.ndcususer, row.ndcuspass};
  std::string line;
  for (std::size_t i = 0; i < kLineKeys.size(); ++i) {
    if (i != 0) line += '&';
    line.append(kLineKeys[i]).append("=").append(fnPercentEncode(values[i]));
  }
  return line;
}

std::string fnExportText(const std::vector<DriveAssignment>& rows) {
  std::string text;
  for (const DriveAssignment& row : rows) text.append(fnExportLine(row)).append("\r\n");
  return text;
}

std::vector<ImportLine> fnReadExportFile(std::string_view bytes) {
  const std::string text = FileText(bytes);
  std::vector<ImportLine> lines;
  std::size_t start = 0;
  for (std::size_t number = 1; start < text.size(); ++number) {
    const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    const std::string_view line = std::string_view(text).substr(start, end - start);
    if (!fnTrimView(line).empty()) lines.push_back(ReadLine(line, number));
    start = end + 1;
    // Steps over the second half of a CR LF pair, which would otherwise count as a blank line.
    if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

// The own-account fields are not part of the key, so rows differing only there are equal. Type 1
// with group "sales" and letter "k" gives "1", "sales", "K" and the path, whose case is kept.
AssignmentKey fnAssignmentKey(const DriveAssignment& row) {
  return {std::to_string(row.ndtype), row.ndtype == 1 ? row.ndgroupname : row.ndusername, fnUpperAscii(row.ndletter),
          row.ndpath};
}

// Must build the same parts as the overload for rows, or import would resend lines the server
// already has. A missing key reads as empty.
AssignmentKey fnAssignmentKey(const QueryPairs& pairs) {
  const auto value = [&pairs](std::string_view key) {
    const std::string* found = ValueOf(pairs, key);
    return found ? *found : std::string();
  };
  const std::string type = fnTrim(value(kKeyType));
  return {type, value(type == "1" ? kKeyGroupName : kKeyUserName), fnUpperAscii(value(kKeyLetter)), value(kKeyPath)};
}

}  // namespace tessary
