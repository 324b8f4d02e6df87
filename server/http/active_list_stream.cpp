#include "server/http/active_list_stream.h"

#include <exception>

#include "system/archivo_log.h"
#include "protocol/record_text.h"
#include "server/store/assignment_store.h"

namespace tessary {

// The list is to be trimmed as a whole, but it never needs it: every record starts with its
// identity's digits and ends with the record end.

ActiveListStream::ActiveListStream(std::unique_ptr<ActiveRowCursor> cursor, TArchivoLog& log)
    : cursor_(std::move(cursor)), log_(log) {}

ActiveListStream::~ActiveListStream() = default;

std::uint64_t ActiveListStream::fnMeasure() {
  std::uint64_t length = 0;
  for (DriveAssignmentView row; cursor_->fnNext(row);) length += fnFullRecordLength(row);
  cursor_->fnRewind();
  return length;
}

bool ActiveListStream::fnNextPiece(std::string& piece) {
  try {
    return fnFillPiece(piece);
  } catch (const std::exception& error) {
    log_.fnAddToLog(std::string("ERROR!! ") + error.what());
    throw;
  }
}

bool ActiveListStream::fnFillPiece(std::string& piece) {
  piece.clear();
  for (DriveAssignmentView row; piece.size() < kPieceBytes && cursor_->fnNext(row);) fnAppendFullRecord(piece, row);
  return !piece.empty();
}

}  // namespace tessary
