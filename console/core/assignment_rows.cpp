#include "console/core/assignment_rows.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "protocol/wire.h"
#include "text/split_string.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

constexpr std::size_t kFullRecordFields = 11;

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

// The eleven trimmed fields of a full record as an assignment; false when a number field is none.
bool ReadRow(TArrayOfString& fields, DriveAssignment& row) {
  row.ndusername = std::move(fields[2]);
  row.ndgroupname = std::move(fields[3]);
  row.ndletter = std::move(fields[4]);
  row.ndpath = std::move(fields[5]);
  row.ndcususer = std::move(fields[7]);
  row.ndcuspass = std::move(fields[8]);
  return ReadInteger(fields[1], row.ndtype) && ReadInteger(fields[6], row.ndcususr) &&
         ReadOptionalInteger(fields[9], row.ndenabled) && ReadOptionalInteger(fields[10], row.nddeleted);
}

}  // namespace

AssignmentRows fnReadAssignmentRows(std::string_view body) {
  AssignmentRows result;
  const std::string trimmed = fnTrim(body);
  if (trimmed.empty()) return result;
  TArrayOfString records = fnSplitString(std::string(1, kRecordEnd), trimmed, 0);
  if (!records.empty() && records.back().empty()) records.pop_back();
  result.rows.reserve(records.size());
  for (std::size_t position = 0; position < records.size(); ++position) {
    TArrayOfString fields = fnSplitString(std::string(1, kFieldSeparator), fnTrim(records[position]), 0);
    for (std::string& field : fields) field = fnTrim(field);
    DriveAssignment row;
    const bool has_id = !fields.empty() && ReadDecimalId(fields.front(), row.netdriveid);
    if (!has_id || fields.size() != kFullRecordFields || !ReadRow(fields, row)) {
      result.unreadable.push_back(has_id ? "id " + fields.front() : "position " + std::to_string(position + 1));
      continue;
    }
    result.rows.push_back(std::move(row));
  }
  return result;
}

void TAssignmentTable::fnReplace(std::vector<DriveAssignment> rows) {
  rows_ = std::move(rows);
  std::stable_sort(rows_.begin(), rows_.end(), [](const DriveAssignment& a, const DriveAssignment& b) {
    return a.ndgroupname < b.ndgroupname;
  });
}

std::vector<const DriveAssignment*> TAssignmentTable::fnRowsOf(std::string_view name, bool group) const {
  std::vector<const DriveAssignment*> rows;
  for (const DriveAssignment& row : rows_) {
    if ((group ? row.ndgroupname : row.ndusername) == name) rows.push_back(&row);
  }
  return rows;
}

}  // namespace tessary
