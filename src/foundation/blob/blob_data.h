#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/base/shared_object.h"
#include "runtime/text/bytes.h"

namespace xelvantis {

class TCRBlobData;

// One piece of a BLOB's content: this header, then Size() bytes, of which the first Used() count.
// A driver may fill Room() directly and then call SetUsed, whether or not the piece is listed.
class __attribute__((packed)) TPieceHeader {
 public:
  size_t Size() const { return size_; }
  size_t Used() const { return used_; }
  void SetUsed(size_t used);

  TPieceHeader* Prev() const { return prev_; }
  TPieceHeader* Next() const { return next_; }

  uint8_t* PieceData() { return reinterpret_cast<uint8_t*>(this) + sizeof(TPieceHeader); }
  TByteSpan Bytes() { return {PieceData(), Used()}; }
  TByteSpan Room() { return {PieceData() + Used(), Size() - Used()}; }

 private:
  friend class TCRBlobData;

  TCRBlobData* owner_;
  int32_t size_;
  int32_t used_;
  TPieceHeader* prev_;
  TPieceHeader* next_;
  [[maybe_unused]] uint16_t reserved_;
};
static_assert(sizeof(TPieceHeader) == 34);

struct TPieceDeleter {
  void operator()(TPieceHeader* piece) const;
};
// A piece that is in no list.
using TPiece = std::unique_ptr<TPieceHeader, TPieceDeleter>;

// The bytes of a BLOB as a list of pieces, so that growing never moves what is stored. The size is
// known at once, and sequential reads and writes find their piece in constant time.
class TCRBlobData : public TSharedObject {
 public:
  ~TCRBlobData() override;

  virtual size_t GetSize() const { return size_; }
  // Truncates, or appends zeros.
  virtual void SetSize(size_t size);
  // Frees every piece and marks the content null.
  virtual void Clear();
  // Pieces past a size other than 0 stay in the list, unused.
  virtual void Truncate(size_t size);
  // Copies up to `count` bytes (0: up to the end), never more than `buffer` holds, and returns how
  // many.
  virtual size_t Read(size_t position, size_t count, TByteSpan buffer);
  // Overwrites and extends; a position past the end means the end. Returns the position after the
  // last byte written. Even an empty write clears IsNull.
  virtual size_t Write(size_t position, TByteView bytes);
  TBytes ReadAll();

  TPieceHeader* FirstPiece() const { return first_; }
  static TPiece AllocPiece(size_t size);
  TPieceHeader* AppendPiece(TPiece piece);
  // The rest take a piece of this content. DeletePiece hands it to the caller.
  TPiece DeletePiece(TPieceHeader* piece);
  void FreePiece(TPieceHeader* piece) { DeletePiece(piece); }
  // These return the piece's new address, or null when it shrank to nothing and was freed.
  TPieceHeader* ReallocPiece(TPieceHeader* piece, size_t size);
  TPieceHeader* ShrinkPiece(TPieceHeader* piece) { return ReallocPiece(piece, piece->Used()); }
  void ShrinkPieces();
  // Regroups the content into pieces of `piece_size` bytes; 0 asks for a single piece.
  void Defrag(size_t piece_size);

  // Hands the pieces to `rollback` and carries on with one compact copy of them.
  void MoveToRollback(TCRBlobData& rollback);

  // For UTF-16 content: its size as UTF-8, and the offset that matches one in that form.
  size_t GetSizeAnsi();
  size_t GetUniPosition(size_t ansi_position);
  // For UTF-8 content, the reverse. A position inside a character or past the text throws.
  size_t GetSizeUni();
  size_t GetAnsiPosition(size_t uni_position);

  // LF to CR LF, leaving existing pairs alone, and CR LF to LF.
  void AddCR(bool is_unicode);
  void RemoveCR(bool is_unicode);

  size_t PieceSize = 64 * 1024 - sizeof(TPieceHeader);
  size_t LargePieceSize = 1088 * 1024 - sizeof(TPieceHeader);
  bool IsNull = true;

 private:
  friend class TPieceHeader;

  // A piece and the position of its first byte in the content.
  struct TCursor {
    TPieceHeader* Piece = nullptr;
    size_t Start = 0;
  };

  TCursor Seek(size_t position);
  template <class Visitor>
  void VisitRange(size_t position, size_t count, Visitor visit);
  void AppendBytes(TByteView bytes, size_t new_piece_size);
  void TakePieces(TCRBlobData& source);
  void ReplaceContent(TByteView bytes);
  void Relink(TPieceHeader* prev, TPieceHeader* next);
  void FreePieces();

  TPieceHeader* first_ = nullptr;
  TPieceHeader* last_ = nullptr;
  size_t size_ = 0;
  TCursor cursor_;  // Where the last Seek ended; dropped when an earlier piece may have changed.
};

}  // namespace xelvantis
