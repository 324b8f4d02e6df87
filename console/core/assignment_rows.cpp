#include "console/core/assignment_rows.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>

#include "protocol/wire.h"

namespace tessary {
namespace {

constexpr std::size_t kFullRecordFields = 11;
// ndcuspass: a password keeps its blanks, so an export gives it back whole.
constexpr std::size_t kPasswordField = 8;

bool ReadInteger(std::string_view text, std::int64_t& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

bool ReadDecimalId(std::string_view text, std::int64_t& id) {
  return !text.empty() && text.front() != '-' && ReadInteger(text, id);
}

// An empty field is a NULL column.
bool ReadOptionalInteger(std::string_view text, std::optional<std::int64_t>& value) {
  if (text.empty()) return true;
  std::int64_t read = 0;
  if (!ReadInteger(text, read)) return false;
  value = read;
  return true;
}

// `text` without its leading and trailing characters of code 32 or less.
std::string_view TrimmedView(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  return text;
}

// One record's fields, trimmed but for the password; false when it has not exactly eleven.
bool SplitFields(std::string_view record, std::array<std::string_view, kFullRecordFields>& fields) {
  std::size_t count = 0;
  for (std::size_t start = 0;; ++count) {
    const std::size_t end = std::min(record.find(kFieldSeparator, start), record.size());
    if (count == kFullRecordFields) return false;
    const std::string_view field = record.substr(start, end - start);
    fields[count] = count == kPasswordField ? field : TrimmedView(field);
    if (end == record.size()) return count + 1 == kFullRecordFields;
    start = end + 1;
  }
}

// The full record at `position` (counted from 1) as a row, or as an unreadable piece.
void ReadRecord(std::string_view record, std::size_t position, AssignmentRows& result) {
  std::array<std::string_view, kFullRecordFields> fields;
  const bool eleven = SplitFields(record, fields);
  const std::string_view first = TrimmedView(record.substr(0, record.find(kFieldSeparator)));
  DriveAssignment row;
  const bool has_id = ReadDecimalId(first, row.netdriveid);
  if (!has_id || !eleven || !ReadInteger(fields[1], row.ndtype) || !ReadInteger(fields[6], row.ndcususr) ||
      !ReadOptionalInteger(fields[9], row.ndenabled) || !ReadOptionalInteger(fields[10], row.nddeleted)) {
    result.unreadable.push_back(has_id ? "id " + std::string(first) : "position " + std::to_string(position));
    return;
  }
  row.ndusername = fields[2];
  row.ndgroupname = fields[3];
  row.ndletter = fields[4];
  row.ndpath = fields[5];
  row.ndcususer = fields[7];
  row.ndcuspass = fields[8];
  result.rows.push_back(std::move(row));
}

}  // namespace

// Reads views into the body and makes strings only of the fields kept: the list answer of a large
// store is megabytes long.
AssignmentRows fnReadAssignmentRows(std::string_view body) {
  AssignmentRows result;
  const std::string_view text = TrimmedView(body);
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

void TAssignmentTable::fnReplace(std::vector<DriveAssignment> rows) {
  const auto by_group_name = [](const DriveAssignment& a, const DriveAssignment& b) {
    return a.ndgroupname < b.ndgroupname;
  };
  if (std::is_sorted(rows.begin(), rows.end(), by_group_name)) {
    rows_ = std::move(rows);
    return;
  }
  // Sorting places rather than rows: a row is many strings to move.
  std::vector<std::uint32_t> order(rows.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&rows](std::uint32_t a, std::uint32_t b) { return rows[a].ndgroupname < rows[b].ndgroupname; });
  rows_.clear();
  rows_.reserve(rows.size());
  for (const std::uint32_t place : order) rows_.push_back(std::move(rows[place]));
}

std::vector<const DriveAssignment*> TAssignmentTable::fnRowsOf(std::string_view name, bool group) const {
  std::vector<const DriveAssignment*> rows;
  for (const DriveAssignment& row : rows_) {
    if ((group ? row.ndgroupname : row.ndusername) == name) rows.push_back(&row);
  }
  return rows;
}

}  // namespace tessary
