#pragma once
// Settings files in the Windows INI format, read and written the way the Windows profile routines
// do, so that files move unchanged between the two:
//   - "[name]" opens a section; "key=value" lines belong to the section above them; lines starting
//     with ";" are comments; other lines are ignored.
//   - Section and key names match without regard to ASCII case; the first match wins.
//   - Blanks around names and values do not count; a value enclosed in one pair of matching single
//     or double quotes is read without them.
//   - Lines end in CR LF or LF. Writing one value rewrites only that value's line (or adds one line,
//     or a section at the end); every other byte of the file stays as it was. New lines take the
//     file's own line ending; a new file gets CR LF.
// The file is read afresh by every read, so changes by other programs are seen at once.

#include <optional>
#include <string>
#include <string_view>

namespace tessary {

// The integer written in `text`: decimal, or hexadecimal with the prefix "0x", optionally signed;
// nullopt when the text is no integer or does not fit in an int.
std::optional<int> fnParseIniInteger(std::string_view text);

// The value of `key` in `section` of the INI text `content`; nullopt when either is missing.
std::optional<std::string> fnIniLookup(std::string_view content, std::string_view section, std::string_view key);

// `content` with `key` in `section` set to `value`; see the file comment for what changes.
std::string fnIniAssign(std::string_view content, std::string_view section, std::string_view key,
                        std::string_view value);

class TIniFile {
 public:
  // Throws EInOutError when `file_name` is empty or names a folder. Touches no file otherwise.
  explicit TIniFile(std::string file_name);

  const std::string& FileName() const { return file_name_; }

  // Reads give `default_value` when the file, the section or the key is missing; they throw
  // EInOutError when the file is there but cannot be read.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view default_value) const;
  // A value that is no integer (see fnParseIniInteger) reads as `default_value`.
  int ReadInteger(std::string_view section, std::string_view key, int default_value) const;

  // Writes create the file when missing. A failure throws EInOutError "Unable to write to <path>"
  // and leaves the file as it was. A section, key or value that cannot be written as one INI line
  // (a line break, "]" in a section name, "=" in a key) throws std::invalid_argument and changes nothing.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);

 private:
  std::optional<std::string> ReadValue(std::string_view section, std::string_view key) const;

  std::string file_name_;
};

}  // namespace tessary
