#pragma once
// The getall body streamed: every active row as a full record, read a page at a time, so that a
// large store is never held whole, neither as rows nor as text.

#include <cstdint>
#include <memory>
#include <string>

#include "server/http/http_answer.h"

namespace tessary {

class ActiveRowCursor;
class TArchivoLog;

class ActiveListStream : public AnswerStream {
 public:
  // Bytes a piece holds at least (the last one aside), and at most that plus one record.
  static constexpr std::size_t kPieceBytes = 64 * 1024;

  ActiveListStream(std::unique_ptr<ActiveRowCursor> cursor, TArchivoLog& log);
  ~ActiveListStream() override;

  // The body's length, from a first pass over the same view of the store as the pieces. Throws
  // EStoreError. Called once, before the first piece.
  std::uint64_t fnMeasure();

  // A failure is logged as "ERROR!! <message>" before it is thrown on.
  bool fnNextPiece(std::string& piece) override;

 private:
  // The records of the next rows, at least kPieceBytes of them while rows are left.
  bool fnFillPiece(std::string& piece);

  std::unique_ptr<ActiveRowCursor> cursor_;
  TArchivoLog& log_;
};

}  // namespace tessary
