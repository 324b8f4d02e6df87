#pragma once
// What the logon client makes of a drive list answer: which records it takes as drives, which it
// skips, and which connection it then attempts for each drive. The client runs on these rules and the
// console shows them before the user logs on, so both read an answer the same way.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/split_string.h"

namespace tessary {

// The client considers at most this many records of an answer; the rest is dropped unread.
inline constexpr int kMaxClientDrives = 25;

enum class RecordVerdict {
  kTaken,             // becomes a drive
  kTooFewFields,      // fewer than six fields
  kNoMappableLetter,  // the letter field is empty or does not start with J to Z (either case)
};

struct ClientRecord {
  std::size_t position = 0;  // 1 for the first record of the answer
  TArrayOfString fields;     // as received
  RecordVerdict verdict = RecordVerdict::kTooFewFields;
  std::string letter;        // kTaken: the whole letter field, upper-cased
  std::string path;          // kTaken: the path field as received
};

struct ClientDriveList {
  bool valid = false;                  // the answer opens with the drive list token
  std::vector<ClientRecord> records;   // the records considered, in answer order
};

ClientDriveList fnReadClientDrives(std::string_view body);

// The connection the client attempts for a drive: the local name (its letter trimmed and upper-cased,
// then ":", e.g. "K:") and the path trimmed. nullopt when the letter or the path is empty once
// trimmed: the client then does nothing for it.
struct ClientConnection {
  std::string local_name;
  std::string path;
};
std::optional<ClientConnection> fnClientConnection(std::string_view letter, std::string_view path);

// What the client does with each drive, in order, on a workstation whose letters J: to Z: hold no
// local device: the first drive naming a local name connects it; a later one finds it in use.
struct PlannedConnection {
  const ClientRecord* record = nullptr;
  std::optional<ClientConnection> connection;  // nullopt: nothing is done for it
  std::optional<std::size_t> taken_by;         // position of the record that holds the letter first
};
std::vector<PlannedConnection> fnPlanConnections(const ClientDriveList& list);

}  // namespace tessary
