/*
 * Reads and edits INI text as one string. The text is cut into line records that hold byte
 * offsets, section and key are looked up in those records, and the offsets tell an edit which
 * bytes to replace or where to insert. TIniFile puts files around this: a read loads the file and
 * looks up one key, while a write loads it, edits the text and replaces the file. Nothing is
 * cached between calls.
 */
#include "settings/ini_file.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "system/errors.h"
#include "system/file_contents.h"
#include "system/file_system.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

enum class LineKind { kBlank, kSection, kComment, kKey, kOther };

// One line of the file; offsets are into the whole content.
struct IniLine {
  std::size_t content_end = 0;  // where the line ending starts
  std::size_t end = 0;          // just after the line ending
  LineKind kind = LineKind::kBlank;
  // Like `value`, a view into the parsed text, so a record is usable only while that text lives
  // unchanged.
  std::string_view name;         // section or key name, trimmed
  std::size_t value_begin = 0;   // key lines: first byte after "=" and the blanks that follow it
  std::string_view value;        // key lines: the value, trimmed
};

// Offsets for "a = 1\r\n" with `begin` 0: the LF is at 6, so `end` is 7; the CR moves
// `content_end` back to 5; `value_begin` is 4, past the blank.
IniLine ParseLine(std::string_view content, std::size_t begin) {
  IniLine line;
  const std::size_t newline = content.find('\n', begin);
  line.end = newline == std::string_view::npos ? content.size() : newline + 1;
  line.content_end = newline == std::string_view::npos ? content.size() : newline;
  // Only CR LF and LF end a line: a CR that ends the file is part of its last line, so text added
  // after it starts on a line of its own.
  if (newline != std::string_view::npos && line.content_end > begin && content[line.content_end - 1] == '\r') {
    --line.content_end;
  }

  const std::string_view text = content.substr(begin, line.content_end - begin);
  const std::string_view trimmed = fnTrimView(text);
  if (trimmed.empty()) return line;
  if (trimmed.front() == '[') {
    line.kind = LineKind::kSection;
    const std::string_view inner = trimmed.substr(1);
    // Without a "]" the search gives npos and substr takes the whole rest, so "[abc" also opens
    // section abc. Text after the "]" is ignored.
    line.name = fnTrimView(inner.substr(0, inner.find(']')));
    return line;
  }
  if (trimmed.front() == ';') {
    line.kind = LineKind::kComment;
    return line;
  }
  // The first "=" splits the line, so "a=b=c" is key a with value "b=c".
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) {
    line.kind = LineKind::kOther;
    return line;
  }
  line.kind = LineKind::kKey;
  line.name = fnTrimView(text.substr(0, equals));
  line.value = fnTrimView(text.substr(equals + 1));
  // A view into `content`; a blank value ends where the line's text does.
  line.value_begin = static_cast<std::size_t>(line.value.data() - content.data());
  return line;
}

std::vector<IniLine> ParseLines(std::string_view content) {
  std::vector<IniLine> lines;
  // A line's `end` lies past its `begin`, so the loop always moves on. Empty text gives no lines,
  // and a final LF adds no empty one.
  for (std::size_t begin = 0; begin < content.size(); begin = lines.back().end) {
    lines.push_back(ParseLine(content, begin));
  }
  return lines;
}

// Index range [first, last) of the lines inside the first section named `section`, after its
// header line `first - 1`; nullopt when there is no such section.
struct SectionRange {
  std::size_t first;
  std::size_t last;
};
std::optional<SectionRange> FindSection(const std::vector<IniLine>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind != LineKind::kSection || !fnEqualsIgnoreAsciiCase(lines[i].name, section)) continue;
    // Runs to the next header of whatever name, or to the end. For the lines "[a]", "x=1", "[b]",
    // section a gives first 1 and last 2; a header with nothing under it gives an empty range.
    std::size_t last = i + 1;
    while (last < lines.size() && lines[last].kind != LineKind::kSection) ++last;
    return SectionRange{i + 1, last};
  }
  return std::nullopt;
}

std::optional<std::size_t> FindKey(const std::vector<IniLine>& lines, SectionRange range, std::string_view key) {
  for (std::size_t i = range.first; i < range.last; ++i) {
    if (lines[i].kind == LineKind::kKey && fnEqualsIgnoreAsciiCase(lines[i].name, key)) return i;
  }
  return std::nullopt;
}

// Judged by the first LF alone, so one answer serves a file with mixed endings.
std::string_view LineEndingOf(std::string_view content) {
  const std::size_t newline = content.find('\n');
  if (newline == std::string_view::npos) return "\r\n";
  return (newline > 0 && content[newline - 1] == '\r') ? "\r\n" : "\n";
}

std::string_view Unquoted(std::string_view value) {
  // The size check keeps a lone quote as it is: there, front and back are the same character.
  if (value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\'')) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

void RequireWritable(std::string_view section, std::string_view key, std::string_view value) {
  const auto has_line_break = [](std::string_view text) { return text.find_first_of("\r\n") != text.npos; };
  if (has_line_break(section) || has_line_break(key) || has_line_break(value)) {
    throw std::invalid_argument("An INI name or value cannot hold a line break");
  }
  if (section.find(']') != section.npos) throw std::invalid_argument("An INI section name cannot hold \"]\"");
  const std::string_view trimmed_key = fnTrimView(key);
  // A key that starts with "[" or ";" would be parsed back as a section or a comment, and FindKey
  // would not find it again.
  if (trimmed_key.empty() || trimmed_key.front() == '[' || trimmed_key.front() == ';' ||
      key.find('=') != key.npos) {
    throw std::invalid_argument("Not a valid INI key: \"" + std::string(key) + "\"");
  }
}

}  // namespace

std::optional<int> fnParseIniInteger(std::string_view text) {
  text = fnTrimView(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  // A bare "0x" is too short for the prefix and goes on as decimal, where parsing stops at the "x"
  // and the text is rejected.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // from_chars accepts a minus of its own, so without this check "--5" would read as 5 and "0x-5"
  // as -5.
  if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  // Wider than int so that -2147483648 can be held as 2147483648 before the sign is applied.
  std::int64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  // Parsing stops at the first character that is no digit, so "12ab" is caught by `end` falling
  // short of the text's end.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(value);
}

std::optional<std::string> fnIniLookup(std::string_view content, std::string_view section, std::string_view key) {
  const std::vector<IniLine> lines = ParseLines(content);
  const auto range = FindSection(lines, section);
  if (!range) return std::nullopt;
  const auto index = FindKey(lines, *range, key);
  if (!index) return std::nullopt;
  return std::string(Unquoted(lines[*index].value));
}

std::string fnIniAssign(std::string_view content, std::string_view section, std::string_view key,
                        std::string_view value) {
  RequireWritable(section, key, value);
  const std::vector<IniLine> lines = ParseLines(content);
  const std::string_view eol = LineEndingOf(content);
  std::string result(content);

  const auto range = FindSection(lines, section);
  if (!range) {
    // An unfinished last line is ended first; otherwise the header would be glued to it and not be
    // seen as a section.
    if (!result.empty() && result.back() != '\n') result.append(eol);
    result.append("[").append(section).append("]").append(eol);
    result.append(key).append("=").append(value).append(eol);
    return result;
  }
  if (const auto index = FindKey(lines, *range, key)) {
    const IniLine& line = lines[*index];
    // The range runs up to the line ending, so old quotes and trailing blanks go with the old
    // value: setting 5 in "a = 'x' \r\n" gives "a = 5\r\n".
    result.replace(line.value_begin, line.content_end - line.value_begin, value);
    return result;
  }
  // A new key goes after the section's last non-blank line, ahead of blank lines that part it from
  // the next section.
  std::size_t after = range->first - 1;
  // When the section holds nothing but blank lines, `after` stays at the header and the key goes
  // right beneath it.
  for (std::size_t i = range->first; i < range->last; ++i) {
    if (lines[i].kind != LineKind::kBlank) after = i;
  }
  const IniLine& anchor = lines[after];
  std::string added = std::string(key) + "=" + std::string(value);
  // Equal only for a last line without an ending. The break then goes before the new line, and the
  // text still ends without one: "[s]" becomes "[s]\r\na=1", while "[s]\n" becomes "[s]\na=1\n".
  if (anchor.end == anchor.content_end) {
    result.insert(anchor.end, std::string(eol) + added);
  } else {
    result.insert(anchor.end, added + std::string(eol));
  }
  return result;
}

TIniFile::TIniFile(std::string file_name) : file_name_(std::move(file_name)) {
  if (file_name_.empty() || fnPathKind(file_name_) == PathKind::kFolder) {
    throw EInOutError("Not a settings file: \"" + file_name_ + "\"");
  }
}

// Missing file, section and key all come back as nullopt, so the callers need one default rule. A
// failed read passes through as an exception.
std::optional<std::string> TIniFile::ReadValue(std::string_view section, std::string_view key) const {
  const std::optional<std::string> content = fnReadFileIfExists(file_name_);
  if (!content) return std::nullopt;
  return fnIniLookup(*content, section, key);
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view default_value) const {
  return ReadValue(section, key).value_or(std::string(default_value));
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int default_value) const {
  const std::optional<std::string> text = ReadValue(section, key);
  if (!text) return default_value;
  // An empty value is no integer either, so "key=" gives the default here, whereas ReadString
  // returns the empty text.
  return fnParseIniInteger(*text).value_or(default_value);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // Checked ahead of the read, so a bad name is reported as such even when the file is unreadable.
  // fnIniAssign checks again for those who call it directly.
  RequireWritable(section, key, value);
  std::optional<std::string> content;
  try {
    content = fnReadFileIfExists(file_name_);
  } catch (const EInOutError&) {
    // Replaces the reader's "Unable to read" message with the one that writes promise.
    throw EInOutError("Unable to write to " + file_name_);
  }
  // A missing file counts as empty text, so a first write produces "[section]" and "key=value",
  // each ended by CR LF.
  fnReplaceFile(file_name_, fnIniAssign(content.value_or(std::string()), section, key, value));
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

}  // namespace tessary
