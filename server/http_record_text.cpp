/*
 * Builds the text records that carry assignments in answers. Both public functions turn a row into
 * a list of fields and hand it to RecordText, differing in the fields chosen and in trimming.
 */
#include "server/http_record_text.h"

#include <initializer_list>
#include <optional>
#include <string_view>

#include "common/text_rules.h"

namespace tessary {
namespace {

std::string FieldText(std::int64_t value) { return std::to_string(value); }
// A NULL gives empty text while a stored 0 gives "0", so the two stay distinct.
std::string FieldText(const std::optional<std::int64_t>& value) { return value ? std::to_string(*value) : ""; }

// The views may point into FieldText temporaries, which last only until the caller's full
// expression ends, so the text is copied into the record.
std::string RecordText(std::initializer_list<std::string_view> fields, bool trim_fields) {
  std::string record;
  bool first = true;
  for (const std::string_view field : fields) {
    // A flag rather than a test for an empty record, so an empty first field keeps its place: ""
    // and "x" give ";x|".
    if (!first) record.push_back(';');
    record += trim_fields ? fnTrim(field) : std::string(field);
    first = false;
  }
  record.push_back('|');
  return record;
}

}  // namespace

std::string fnFullRecordText(const DriveAssignment& row) {
  return RecordText({FieldText(row.netdriveid), FieldText(row.ndtype), row.ndusername, row.ndgroupname, row.ndletter,
                     row.ndpath, FieldText(row.ndcususr), row.ndcususer, row.ndcuspass, FieldText(row.ndenabled),
                     FieldText(row.nddeleted)},
                    /*trim_fields=*/true);
}

std::string fnGroupRecordText(const DriveAssignment& row) {
  return RecordText({FieldText(row.netdriveid), FieldText(row.ndtype), row.ndusername, row.ndgroupname, row.ndletter,
                     row.ndpath, FieldText(row.ndenabled), FieldText(row.nddeleted)},
                    /*trim_fields=*/false);
}

}  // namespace tessary
