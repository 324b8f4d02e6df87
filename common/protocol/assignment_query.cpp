/*
 * Turns a request query into assignment fields and back; both directions walk the same schema and
 * filter with fniCarries, so their keys agree.
 */
#include "protocol/assignment_query.h"

#include "protocol/url_text.h"

namespace tessary {

AssignmentValues fnAssignmentValuesOf(const QueryParameters& query, AssignmentChange change) {
  AssignmentValues values;
  fnForEachField(values, [&](const AssignmentColumn& column, std::string& value) {
    if (fniCarries(change, column)) value = query.fnValue(column.query_key);
  });
  return values;
}

std::string fnAssignmentQuery(const AssignmentValues& values, AssignmentChange change) {
  std::string query;
  fnForEachField(values, [&](const AssignmentColumn& column, const std::string& value) {
    if (!fniCarries(change, column)) return;
    // Tests the text, not the field's place: an add skips netdriveid, so its first written field
    // is ndtype.
    if (!query.empty()) query += '&';
    query.append(column.query_key).append("=").append(fnPercentEncode(value));
  });
  return query;
}

}  // namespace tessary
