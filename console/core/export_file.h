#pragma once
// The console's export file: one assignment per line, each line the query of an add request, ended
// by CR LF. Values are percent-encoded from their UTF-8 bytes, so a line can carry any value and is
// sent back as it stands. Files of the older raw form (values as they were, unescaped) are read too.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/core/request_catalogue.h"
#include "protocol/drive_assignment.h"

namespace tessary {

// The line of one assignment, without its line end: tipo, username, groupname, letra, ruta, ouser,
// ousername and ouserpass, each value exactly as the server holds it (no trimming, no case change).
std::string fnExportLine(const DriveAssignment& row);
// Every row's line, each ended by CR LF.
std::string fnExportText(const std::vector<DriveAssignment>& rows);

// One non-empty line of an export file, read.
struct ImportLine {
  std::size_t number = 0;  // in the file, counting from 1
  QueryPairs pairs;        // keys and plain values, in the line's order
  // Set when the line is not an assignment line: a piece without "=", an unknown or repeated key.
  // Such a line is never sent. The reason names no value (a value may be a password).
  std::optional<std::string> fault;
};

// The lines of an export file's bytes: a UTF-8 or UTF-16 file with its byte-order mark in that
// encoding, a file without one as UTF-8 when it is valid UTF-8 and else in the Windows-1252 code
// page (the 8-bit text of older exports). Bytes that break a file's encoding read as U+FFFD, so every
// value read is UTF-8. Lines end at LF, CR LF or CR; empty lines are passed over.
// A line holding an unescaped "\" in its ruta value is of the raw form and taken as it stands; any
// other line has its values percent-decoded.
std::vector<ImportLine> fnReadExportFile(std::string_view bytes);

// What makes two assignments the same for the import: kind, name, letter (any letter case) and path.
struct AssignmentKey {
  std::string type;
  std::string name;
  std::string letter;
  std::string path;
  auto operator<=>(const AssignmentKey&) const = default;
};
AssignmentKey fnAssignmentKey(const DriveAssignment& row);
// The key of a read line (its username names a user, its groupname a group).
AssignmentKey fnAssignmentKey(const QueryPairs& pairs);

}  // namespace tessary
