#include "protocol/record_text.h"

#include <charconv>
#include <initializer_list>
#include <optional>

#include "protocol/wire.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

// Stands in for the text when only a record's length is wanted: counts what would be appended.
struct LengthCounter {
  std::size_t size = 0;
  void push_back(char) { ++size; }
  void append(const char* first, const char* last) { size += static_cast<std::size_t>(last - first); }
  LengthCounter& operator+=(std::string_view text) {
    size += text.size();
    return *this;
  }
};

template <typename Text>
void AppendField(Text& record, std::int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  record.append(digits, end);
}
template <typename Text>
void AppendField(Text& record, const std::optional<std::int64_t>& value) {
  if (value) AppendField(record, *value);
}
template <typename Text>
void AppendField(Text& record, std::string_view value, bool trim) {
  record += trim ? fnTrimView(value) : value;
}

// Appends the fields of `row`, joined and closed; the full form carries the own-account fields
// and trims every field but the password, which is a secret and would be another one without its
// blanks.
template <typename Text>
void AppendRecord(Text& record, const DriveAssignmentView& row, bool full) {
  AppendField(record, row.netdriveid);
  record.push_back(kFieldSeparator);
  AppendField(record, row.ndtype);
  for (const std::string_view text : {row.ndusername, row.ndgroupname, row.ndletter, row.ndpath}) {
    record.push_back(kFieldSeparator);
    AppendField(record, text, full);
  }
  if (full) {
    record.push_back(kFieldSeparator);
    AppendField(record, row.ndcususr);
    record.push_back(kFieldSeparator);
    AppendField(record, row.ndcususer, full);
    record.push_back(kFieldSeparator);
    AppendField(record, row.ndcuspass, /*trim=*/false);
  }
  record.push_back(kFieldSeparator);
  AppendField(record, row.ndenabled);
  record.push_back(kFieldSeparator);
  AppendField(record, row.nddeleted);
  record.push_back(kRecordEnd);
}

}  // namespace

std::string fnFullRecordText(const DriveAssignment& row) {
  std::string record;
  fnAppendFullRecord(record, row);
  return record;
}

void fnAppendFullRecord(std::string& text, const DriveAssignment& row) { fnAppendFullRecord(text, fnViewOf(row)); }

void fnAppendFullRecord(std::string& text, const DriveAssignmentView& row) { AppendRecord(text, row, /*full=*/true); }

std::size_t fnFullRecordLength(const DriveAssignmentView& row) {
  LengthCounter length;
  AppendRecord(length, row, /*full=*/true);
  return length.size;
}

void fnAppendGroupRecord(std::string& text, const DriveAssignmentView& row) { AppendRecord(text, row, /*full=*/false); }

std::string fnGroupRecordText(const DriveAssignment& row) {
  std::string record;
  fnAppendGroupRecord(record, fnViewOf(row));
  return record;
}

bool fniFitsInRecordField(std::string_view value) {
  for (const char c : value) {
    if (c == kFieldSeparator || c == kRecordEnd || static_cast<unsigned char>(c) < 32) return false;
  }
  return true;
}

std::string fnDriveListText(std::string_view records) {
  if (fnTrimView(records).empty()) return "";
  std::string text;
  text.reserve(kDriveListToken.size() + records.size());
  text += kDriveListToken;
  text += records;
  text.resize(fnTrimView(text).size());  // it starts with the token: only its end is trimmed
  return text;
}

std::optional<char> fnUncarriableCharacter(std::string_view value) {
  const std::size_t found = value.find_first_of(std::string{kFieldSeparator, kRecordEnd});
  if (found == std::string_view::npos) return std::nullopt;
  return value[found];
}

DriveListRecords fnReadDriveList(std::string_view body, int max_records) {
  DriveListRecords list;
  const std::string trimmed = fnTrim(body);
  list.valid = trimmed.starts_with(kDriveListToken);
  if (!list.valid) return list;
  const std::string_view rest = std::string_view(trimmed).substr(kDriveListToken.size());
  for (const std::string& record : fnSplitString(std::string(1, kRecordEnd), rest, max_records)) {
    list.records.push_back(fnSplitString(std::string(1, kFieldSeparator), record, 0));
  }
  return list;
}

}  // namespace tessary
