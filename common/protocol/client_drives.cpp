/*
 * Turns a drive list answer into the connections a client attempts. fnReadClientDrives gives every
 * record read a verdict, keeping the skipped ones too; fnPlanConnections then takes only the
 * kTaken ones, builds each connection through fnClientConnection and marks repeated local names.
 */
#include "protocol/client_drives.h"

#include <map>

#include "protocol/record_text.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

bool StartsWithMappableLetter(const std::string& letter_field) {
  if (letter_field.empty()) return false;
  const char letter = fnUpperAscii(letter_field.substr(0, 1))[0];
  return letter >= 'J' && letter <= 'Z';
}

}  // namespace

ClientDriveList fnReadClientDrives(std::string_view body) {
  ClientDriveList list;
  DriveListRecords read = fnReadDriveList(body, kMaxClientDrives);
  list.valid = read.valid;
  std::size_t position = 0;
  for (TArrayOfString& fields : read.records) {
    ClientRecord record;
    record.position = ++position;
    // The path's place is 5, so five fields are too few and six are enough; this test must precede
    // the letter's, which indexes the fields.
    if (fields.size() <= kRecordPathField) {
      record.verdict = RecordVerdict::kTooFewFields;
    } else if (!StartsWithMappableLetter(fields[kRecordLetterField])) {
      record.verdict = RecordVerdict::kNoMappableLetter;
    } else {
      record.verdict = RecordVerdict::kTaken;
      record.letter = fnUpperAscii(fields[kRecordLetterField]);
      record.path = fields[kRecordPathField];
    }
    // Moved last, because the letter and path above are copied out of these fields.
    record.fields = std::move(fields);
    list.records.push_back(std::move(record));
  }
  return list;
}

std::optional<ClientConnection> fnClientConnection(std::string_view letter, std::string_view path) {
  const std::string trimmed_letter = fnTrim(letter);
  std::string trimmed_path = fnTrim(path);
  if (trimmed_letter.empty() || trimmed_path.empty()) return std::nullopt;
  return ClientConnection{fnUpperAscii(trimmed_letter) + ":", std::move(trimmed_path)};
}

std::vector<PlannedConnection> fnPlanConnections(const ClientDriveList& list) {
  std::vector<PlannedConnection> plan;
  std::map<std::string, std::size_t> holders;  // local name -> position of the record connecting it
  for (const ClientRecord& record : list.records) {
    if (record.verdict != RecordVerdict::kTaken) continue;
    // Points into the list's own records, so the plan is usable only while that list lives
    // unchanged.
    PlannedConnection planned{&record, fnClientConnection(record.letter, record.path), std::nullopt};
    if (planned.connection) {
      const auto [held, inserted] = holders.emplace(planned.connection->local_name, record.position);
      // emplace keeps the first holder: with "K:" at positions 1 and 3, the third record gets
      // taken_by 1.
      if (!inserted) planned.taken_by = held->second;
    }
    plan.push_back(std::move(planned));
  }
  return plan;
}

}  // namespace tessary
