#include "console/core/assignment_rows.h"

#include <algorithm>
#include <charconv>

#include "protocol/wire.h"
#include "text/split_string.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

constexpr std::size_t kFullRecordFields = 11;

bool ReadDecimalId(std::string_view text, std::int64_t& id) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  return error == std::errc() && end == text.data() + text.size();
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
    std::int64_t id = 0;
    const bool has_id = !fields.empty() && ReadDecimalId(fields.front(), id);
    if (!has_id || fields.size() != kFullRecordFields) {
      result.unreadable.push_back(has_id ? "id " + fields.front() : "position " + std::to_string(position + 1));
      continue;
    }
    result.rows.push_back(AssignmentRow{id, std::move(fields[0]), std::move(fields[1]), std::move(fields[2]),
                                        std::move(fields[3]), std::move(fields[4]), std::move(fields[5]),
                                        std::move(fields[6]), std::move(fields[7]), std::move(fields[8]),
                                        std::move(fields[9]), std::move(fields[10])});
  }
  return result;
}

void TAssignmentTable::fnReplace(std::vector<AssignmentRow> rows) {
  rows_ = std::move(rows);
  std::stable_sort(rows_.begin(), rows_.end(), [](const AssignmentRow& a, const AssignmentRow& b) {
    return a.ndgroupname < b.ndgroupname;
  });
}

std::vector<const AssignmentRow*> TAssignmentTable::fnRowsOf(std::string_view name, bool group) const {
  std::vector<const AssignmentRow*> rows;
  for (const AssignmentRow& row : rows_) {
    if ((group ? row.ndgroupname : row.ndusername) == name) rows.push_back(&row);
  }
  return rows;
}

}  // namespace tessary
