/*
 * Turns the server's logon answer into a table of what the client will do with it. The answer is
 * parsed into records, and fnPlanConnections decides which connection each one asks for and which
 * lose their letter. The first pass walks the letters and shows the winner or "free"; the second
 * walks the records and explains those that got no letter. Both passes use pointers into the
 * parsed list and the plan, so neither may be changed or moved until the rows are built.
 */
#include "console/core/effective_drives.h"

#include <algorithm>
#include <map>

#include "protocol/client_drives.h"
#include "protocol/record_text.h"
#include "text/text_rules.h"

namespace tessary {
namespace {

// A record may have too few fields; a missing one reads as empty, so skipped records can still be
// shown.
std::string Field(const TArrayOfString& fields, std::size_t index) {
  return index < fields.size() ? fnTrim(fields[index]) : std::string();
}

// "own" for the user's own assignment, "group <name>" for one that comes through a group.
std::string Source(const TArrayOfString& fields) {
  // Without a group name field the origin is left blank rather than reported as "own".
  if (fields.size() <= kRecordGroupNameField) return "";
  return Field(fields, kRecordTypeField) == "1" ? "group " + fields[kRecordGroupNameField] : "own";
}

EffectiveDriveRow RecordRow(std::string drive, std::string path, const ClientRecord& record, std::string outcome) {
  return {{std::move(drive), std::move(path), Source(record.fields), Field(record.fields, kRecordIdField),
           std::move(outcome)},
          false};
}

std::string RecordName(const ClientRecord& record) {
  const std::string id = Field(record.fields, kRecordIdField);
  return "record " + std::to_string(record.position) + (id.empty() ? "" : " (ID " + id + ")");
}

}  // namespace

EffectiveDrives fnEffectiveDrives(std::string user, std::string_view answer) {
  EffectiveDrives result;
  // The parameter is moved from here, so the texts below use result.user.
  result.user = std::move(user);
  const ClientDriveList list = fnReadClientDrives(answer);
  if (!list.valid) {
    result.summary = "The server lists no drive for " + result.user +
                     ": at logon the client leaves every drive as it is.";
    return result;
  }

  std::map<std::string, const PlannedConnection*> winners;  // local name -> the connection it gets
  const std::vector<PlannedConnection> plan = fnPlanConnections(list);
  for (const PlannedConnection& planned : plan) {
    // Records that lost their letter are left out, so each local name leads to the connection that
    // gets it.
    if (planned.connection && !planned.taken_by) winners.emplace(planned.connection->local_name, &planned);
  }
  std::size_t connected = 0;
  // Gives 17 rows, J: to Z:, whatever the answer holds.
  for (char letter = 'J'; letter <= 'Z'; ++letter) {
    const std::string drive{letter, ':'};
    const auto winner = winners.find(drive);
    if (winner == winners.end()) {
      result.rows.push_back({{drive, "", "", "", "free"}, false});
      continue;
    }
    const PlannedConnection& planned = *winner->second;
    result.rows.push_back(RecordRow(drive, planned.connection->path, *planned.record, "connects"));
    result.rows.back().connects = true;
    ++connected;
  }

  std::map<const ClientRecord*, const PlannedConnection*> planned_of;
  // Keyed by the record's address, which ties each record of the list to its entry in the plan.
  for (const PlannedConnection& planned : plan) planned_of.emplace(planned.record, &planned);
  for (const ClientRecord& record : list.records) {
    if (record.fields.empty()) continue;  // the empty piece behind the last record end
    const std::string letter = Field(record.fields, kRecordLetterField);
    const std::string path = Field(record.fields, kRecordPathField);
    switch (record.verdict) {
      case RecordVerdict::kTooFewFields:
        result.rows.push_back(RecordRow(letter, path, record, "skipped: fewer than 6 fields"));
        continue;
      case RecordVerdict::kNoMappableLetter:
        result.rows.push_back(RecordRow(letter, path, record, "skipped: the letter is not J to Z"));
        continue;
      // This verdict means the record was taken into the plan, not that its letter is taken;
      // whether it gets the letter is settled below.
      case RecordVerdict::kTaken:
        break;
    }
    // at() throws when a record with this verdict has no entry in the plan, so the two must stay
    // in step.
    const PlannedConnection& planned = *planned_of.at(&record);
    if (!planned.connection) {
      result.rows.push_back(RecordRow(letter, path, record, "nothing: empty letter or path"));
    } else if (planned.taken_by) {
      // taken_by counts from 1: a value of 3 names the record at index 2.
      result.rows.push_back(RecordRow(planned.connection->local_name, planned.connection->path, record,
                                      "loses " + planned.connection->local_name + " to " +
                                          RecordName(list.records[*planned.taken_by - 1])));
    } else if (planned.connection->local_name.size() != 2) {
      // A longer name such as "JK:" never matches a letter in the first pass, so it is reported
      // here. A two-character winner falls through without a second row.
      result.rows.push_back(RecordRow(planned.connection->local_name, planned.connection->path, record,
                                      "fails: " + planned.connection->local_name + " is no drive"));
    }
  }

  result.summary = "At logon the client removes the network drives on J: to Z: and connects " +
                   std::to_string(connected) + " drive(s) for " + result.user + ".";
  // Records beyond the client's limit: the piece behind the last record end is none.
  const auto is_record = [](const TArrayOfString& fields) { return !fields.empty(); };
  // The answer is read again with 0 as the limit, and the note is added when this finds more
  // records than the client's own reading. Empty pieces are left out of both counts, or a trailing
  // record end could pass for an extra record.
  const auto all = fnReadDriveList(answer, 0).records;
  const auto considered = std::count_if(list.records.begin(), list.records.end(),
                                        [&](const ClientRecord& record) { return is_record(record.fields); });
  if (std::count_if(all.begin(), all.end(), is_record) > considered) {
    result.summary += " Records after the " + std::to_string(kMaxClientDrives) + "th are ignored.";
  }
  return result;
}

}  // namespace tessary
