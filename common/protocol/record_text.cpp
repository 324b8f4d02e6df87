#include "protocol/record_text.h"

#include <algorithm>
#include <array>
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
void AppendField(Text& record, std::int64_t value, bool) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  record.append(digits, end);
}
template <typename Text>
void AppendField(Text& record, const std::optional<std::int64_t>& value, bool) {
  if (value) AppendField(record, *value, false);
}
template <typename Text>
void AppendField(Text& record, std::string_view value, bool trim) {
  record += trim ? fnTrimView(value) : value;
}

// Appends the fields of `row`, joined and closed: every field in the full form, else those a group
// record carries. The full form trims every text field but a secret, which would be another one
// without its blanks; the group form keeps them as stored.
template <typename Text>
void AppendRecord(Text& record, const DriveAssignmentView& row, bool full) {
  bool first = true;
  fnForEachField(row, [&](const AssignmentColumn& column, const auto& value) {
    if (!full && !column.in_group_record) return;
    if (!first) record.push_back(kFieldSeparator);
    first = false;
    AppendField(record, value, /*trim=*/full && !column.secret);
  });
  record.push_back(kRecordEnd);
}

bool ReadField(std::string_view text, std::int64_t& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

bool ReadDecimalId(std::string_view text, std::int64_t& id) {
  return !text.empty() && text.front() != '-' && ReadField(text, id);
}

// An empty field is a NULL column.
bool ReadField(std::string_view text, std::optional<std::int64_t>& value) {
  if (text.empty()) return true;
  std::int64_t read = 0;
  if (!ReadField(text, read)) return false;
  value = read;
  return true;
}

bool ReadField(std::string_view text, std::string& value) {
  value = text;
  return true;
}

using FullRecordFields = std::array<std::string_view, kAssignmentFieldCount>;

// One record's fields, trimmed but for a secret, which keeps its blanks so that an export gives it
// back whole; false when it has not exactly as many fields as a full record.
bool SplitFields(std::string_view record, FullRecordFields& fields) {
  std::size_t count = 0;
  for (std::size_t start = 0;; ++count) {
    const std::size_t end = std::min(record.find(kFieldSeparator, start), record.size());
    if (count == fields.size()) return false;
    const std::string_view field = record.substr(start, end - start);
    fields[count] = kAssignmentSchema[count].secret ? field : fnTrimView(field);
    if (end == record.size()) return count + 1 == fields.size();
    start = end + 1;
  }
}

// The full record at `position` (counted from 1) as a row, or as an unreadable piece.
void ReadRecord(std::string_view record, std::size_t position, AssignmentRows& result) {
  FullRecordFields fields;
  const bool whole = SplitFields(record, fields);
  const std::string_view first = fnTrimView(record.substr(0, record.find(kFieldSeparator)));
  DriveAssignment row;
  const bool has_id = ReadDecimalId(first, row.netdriveid);
  bool readable = has_id && whole;
  if (readable) {
    fnForEachField(row, [&](const AssignmentColumn& column, auto& value) {
      readable = readable && ReadField(fields[fnPlaceOf(column)], value);
    });
  }
  if (!readable) {
    result.unreadable.push_back(has_id ? "id " + std::string(first) : "position " + std::to_string(position));
    return;
  }
  result.rows.push_back(std::move(row));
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

// Reads views into the body and makes strings only of the fields kept: the list answer of a large
// store is megabytes long.
AssignmentRows fnReadAssignmentRows(std::string_view body) {
  AssignmentRows result;
  const std::string_view text = fnTrimView(body);
  result.rows.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), kRecordEnd)));
  std::size_t start = 0;
  for (std::size_t position = 1;; ++position) {
    const std::size_t end = std::min(text.find(kRecordEnd, start), text.size());
    const std::string_view record = text.substr(start, end - start);
    const bool last = end == text.size();
    // The empty piece behind the final "|" is no record.
    if (!last || !record.empty()) ReadRecord(record, position, result);
    if (last) break;
    start = end + 1;
  }
  return result;
}

}  // namespace tessary
