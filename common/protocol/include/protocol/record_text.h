#pragma once
// Assignments as they travel in answers: fields joined by ";", each record closed by "|". A field's
// own text is not escaped. The server writes them; the client and the console read them. Which
// fields a record holds, and in which order, is kAssignmentSchema's.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/drive_assignment.h"
#include "text/split_string.h"

namespace tessary {

// All eleven fields in table order, each trimmed but the password, which is a secret and would be
// another one without its blanks; a NULL field is empty.
std::string fnFullRecordText(const DriveAssignment& row);
// The same, appended to `text`.
void fnAppendFullRecord(std::string& text, const DriveAssignment& row);
void fnAppendFullRecord(std::string& text, const DriveAssignmentView& row);
// The length of the same, without writing it.
std::size_t fnFullRecordLength(const DriveAssignmentView& row);

// netdriveid, ndtype, ndusername, ndgroupname, ndletter, ndpath, ndenabled, nddeleted, as stored.
std::string fnGroupRecordText(const DriveAssignment& row);
// The same, appended to `text`.
void fnAppendGroupRecord(std::string& text, const DriveAssignmentView& row);

// Whether `value` can travel as one text field of a record. The format has no escape: a field
// separator or a record end would split the value into further fields or records, and a control
// character (code below 32) is cut by a reader's trimming or breaks the answer's lines.
bool fniFitsInRecordField(std::string_view value);

// The body of a drive list from its records (full and group records one after the other): empty
// text when they are blank, else the drive list token followed by the records, trimmed.
std::string fnDriveListText(std::string_view records);

// The first character of `value` that a record cannot carry, the field separator or the record end
// (there is no escape for them); nullopt when there is none. A value holding one would break every
// later reading of the answers it appears in.
std::optional<char> fnUncarriableCharacter(std::string_view value);

// Where full and group records agree: the fields a drive list reader needs.
inline constexpr std::size_t kRecordIdField = fnFieldPlace("netdriveid");
inline constexpr std::size_t kRecordTypeField = fnFieldPlace("ndtype");
inline constexpr std::size_t kRecordGroupNameField = fnFieldPlace("ndgroupname");
inline constexpr std::size_t kRecordLetterField = fnFieldPlace("ndletter");
inline constexpr std::size_t kRecordPathField = fnFieldPlace("ndpath");
// A group record leaves fields out, so these hold for it only while every field before them is in it.
static_assert([] {
  for (std::size_t place = 0; place <= kRecordPathField; ++place) {
    if (!kAssignmentSchema[place].in_group_record) return false;
  }
  return true;
}());

struct DriveListRecords {
  bool valid = false;                   // the body opens with the drive list token
  std::vector<TArrayOfString> records;  // each record's fields, in answer order
};

// Reads a drive list body. It is valid when, trimmed, it starts with the drive list token; then
// its next `max_records` pieces between record ends become records (whatever follows is dropped),
// each split into its fields. An invalid body has no records.
DriveListRecords fnReadDriveList(std::string_view body, int max_records);

struct AssignmentRows {
  std::vector<DriveAssignment> rows;  // in the answer's order
  // Pieces that are no row: not exactly the fields of a full record, no decimal id, or a field of
  // an integer kind that is no integer (an optional one may be empty). Each is named by its id when
  // it starts with one ("id 12"), else by its place in the answer ("position 3"). A value holding
  // ";" or "|" (which the server sends without escape) makes such pieces.
  std::vector<std::string> unreadable;
};

// Reads the full records of a list answer (getall): trims the body, splits it into records at every
// "|" (the empty piece behind the last one is no record), each trimmed record into fields at every
// ";", each field trimmed but a secret. Text fields are kept as they are, whatever their length.
AssignmentRows fnReadAssignmentRows(std::string_view body);

}  // namespace tessary
