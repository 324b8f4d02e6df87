#pragma once
// Assignments as they travel in answers: fields joined by ";", each record closed by "|". A field's
// own text is not escaped.

#include <string>

#include "server/assignment_store.h"

namespace tessary {

// All eleven fields in table order, each trimmed; a NULL field is empty.
std::string fnFullRecordText(const DriveAssignment& row);

// netdriveid, ndtype, ndusername, ndgroupname, ndletter, ndpath, ndenabled, nddeleted, as stored.
std::string fnGroupRecordText(const DriveAssignment& row);

}  // namespace tessary
