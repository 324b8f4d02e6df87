#include "protocol/record_text.h"

#include <initializer_list>
#include <optional>

#include "protocol/wire.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

std::string FieldText(std::int64_t value) { return std::to_string(value); }
std::string FieldText(const std::optional<std::int64_t>& value) { return value ? std::to_string(*value) : ""; }

constexpr std::size_t kNoField = static_cast<std::size_t>(-1);
// The position of ndcuspass in a full record.
constexpr std::size_t kFullRecordPassword = 8;

// The fields joined; with `trim_fields` each is trimmed but the one at `kept_whole`.
std::string RecordText(std::initializer_list<std::string_view> fields, bool trim_fields,
                       std::size_t kept_whole = kNoField) {
  std::string record;
  std::size_t position = 0;
  for (const std::string_view field : fields) {
    if (position != 0) record.push_back(kFieldSeparator);
    record += trim_fields && position != kept_whole ? fnTrim(field) : std::string(field);
    ++position;
  }
  record.push_back(kRecordEnd);
  return record;
}

}  // namespace

std::string fnFullRecordText(const DriveAssignment& row) {
  return RecordText({FieldText(row.netdriveid), FieldText(row.ndtype), row.ndusername, row.ndgroupname, row.ndletter,
                     row.ndpath, FieldText(row.ndcususr), row.ndcususer, row.ndcuspass, FieldText(row.ndenabled),
                     FieldText(row.nddeleted)},
                    /*trim_fields=*/true, /*kept_whole=*/kFullRecordPassword);
}

std::string fnGroupRecordText(const DriveAssignment& row) {
  return RecordText({FieldText(row.netdriveid), FieldText(row.ndtype), row.ndusername, row.ndgroupname, row.ndletter,
                     row.ndpath, FieldText(row.ndenabled), FieldText(row.nddeleted)},
                    /*trim_fields=*/false);
}

bool fniFitsInRecordField(std::string_view value) {
  for (const char c : value) {
    if (c == kFieldSeparator || c == kRecordEnd || static_cast<unsigned char>(c) < 32) return false;
  }
  return true;
}

std::string fnDriveListText(std::string_view records) {
  if (fnTrim(records).empty()) return "";
  return fnTrim(std::string(kDriveListToken) + std::string(records));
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
