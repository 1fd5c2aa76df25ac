/*
 * Keeps a byte sequence in a doubly linked list of heap blocks. Reads and overwrites go through
 * VisitRange, which has Seek turn a position into a piece and remember it in cursor_; growth goes
 * through AppendBytes or AppendPiece, and removal through DeletePiece. size_ has to equal the sum
 * of the pieces' used counts, so code that changes one changes the other. Operations that rebuild
 * the content fill a second TCRBlobData first and then move its pieces over.
 */
#include "foundation/blob/blob_data.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "runtime/errors/exception.h"

namespace xelvantis {
namespace {

// The header stores its sizes as int32_t, so a larger piece would overflow the casts.
constexpr size_t kMaxPieceSize = std::numeric_limits<int32_t>::max();

TPieceHeader* ResizeBlock(TPieceHeader* piece, size_t size) {
  Require(size >= 1 && size <= kMaxPieceSize);
  void* block = std::realloc(piece, sizeof(TPieceHeader) + size);
  // A failed realloc leaves the old block as it was, so a listed piece stays valid when this
  // throws.
  if (block == nullptr) throw std::bad_alloc();
  return static_cast<TPieceHeader*>(block);
}

}  // namespace

void TPieceHeader::SetUsed(size_t used) {
  Require(used <= Size());
  if (owner_ != nullptr) {
    // When the count shrinks, the unsigned difference wraps and the sum still comes out right: 100
    // + (10 - 40) gives 70.
    owner_->size_ += used - Used();
    // A changed count moves the start of later pieces, so a cursor elsewhere is dropped unless
    // this piece is the last.
    if (next_ != nullptr && owner_->cursor_.Piece != this) owner_->cursor_ = {};
  }
  used_ = static_cast<int32_t>(used);
}

void TPieceDeleter::operator()(TPieceHeader* piece) const { std::free(piece); }

TCRBlobData::~TCRBlobData() { FreePieces(); }

void TCRBlobData::SetSize(size_t size) {
  if (size < size_) Truncate(size);
  while (size_ < size) {
    TPiece piece = AllocPiece(std::min(size - size_, kMaxPieceSize));
    std::memset(piece->PieceData(), 0, piece->Size());
    piece->SetUsed(piece->Size());
    AppendPiece(std::move(piece));
  }
}

void TCRBlobData::Clear() {
  Truncate(0);
  IsNull = true;
}

void TCRBlobData::Truncate(size_t size) {
  if (size == 0) return FreePieces();
  // With used counts 10, 10 and 5, Truncate(12) empties the last piece, bringing size_ to 20, then
  // cuts the middle one to 2.
  for (TPieceHeader* piece = last_; size_ > size; piece = piece->prev_) {
    piece->SetUsed(piece->Used() - std::min(piece->Used(), size_ - size));
  }
}

// Finds the piece that holds the byte at `position`, which must exist.
TCRBlobData::TCursor TCRBlobData::Seek(size_t position) {
  TCursor at = cursor_;
  if (position >= size_ - last_->Used()) {
    at = {last_, size_ - last_->Used()};
  } else if (at.Piece == nullptr || position < at.Start) {
    at = {first_, 0};
  }
  // Pieces without used bytes are stepped over here, so the result holds at least one byte and
  // VisitRange always advances.
  while (position >= at.Start + at.Piece->Used()) {
    at = {at.Piece->next_, at.Start + at.Piece->Used()};
  }
  return cursor_ = at;
}

// Calls `visit` with each stored part of the range and the part's offset in the range.
template <class Visitor>
void TCRBlobData::VisitRange(size_t position, size_t count, Visitor visit) {
  for (size_t done = 0; done < count;) {
    const TCursor at = Seek(position + done);
    TByteSpan part = at.Piece->Bytes().subspan(position + done - at.Start);
    part = part.first(std::min(part.size(), count - done));
    visit(part, done);
    done += part.size();
  }
}

size_t TCRBlobData::Read(size_t position, size_t count, TByteSpan buffer) {
  if (position >= size_) return 0;
  // With size_ 100, position 90, count 0 and a 64-byte buffer this gives 10. The check above keeps
  // the subtraction from wrapping.
  count = std::min({count == 0 ? size_ : count, size_ - position, buffer.size()});
  VisitRange(position, count,
             [&](TByteView part, size_t offset) { CopyBytes(part, buffer.data() + offset); });
  return count;
}

TBytes TCRBlobData::ReadAll() {
  TBytes bytes(size_);
  Read(0, 0, bytes);
  return bytes;
}

size_t TCRBlobData::Write(size_t position, TByteView bytes) {
  position = std::min(position, size_);
  IsNull = false;
  // With size_ 100, 30 bytes written at 90 overwrite 10 and append 20, and the result is 120.
  const size_t overlap = std::min(bytes.size(), size_ - position);
  VisitRange(position, overlap, [&](TByteSpan part, size_t offset) {
    CopyBytes(bytes.subspan(offset, part.size()), part.data());
  });
  AppendBytes(bytes.subspan(overlap), std::min(bytes.size(), std::max(PieceSize, LargePieceSize)));
  return position + bytes.size();
}

// Uses up the room after the last byte, then adds pieces.
void TCRBlobData::AppendBytes(TByteView bytes, size_t new_piece_size) {
  if (bytes.empty()) return;
  // Pieces that Truncate left unused follow the one with the last byte, and they are filled before
  // a new one is allocated.
  TPieceHeader* piece = size_ == 0 ? first_ : Seek(size_ - 1).Piece;
  for (; !bytes.empty(); piece = piece->next_) {
    if (piece == nullptr) piece = AppendPiece(AllocPiece(new_piece_size));
    const size_t count = std::min(bytes.size(), piece->Room().size());
    CopyBytes(bytes.first(count), piece->Room().data());
    piece->used_ += static_cast<int32_t>(count);
    size_ += count;
    bytes = bytes.subspan(count);
  }
}

TPiece TCRBlobData::AllocPiece(size_t size) {
  TPiece piece(std::construct_at(ResizeBlock(nullptr, size)));
  piece->size_ = static_cast<int32_t>(size);
  return piece;
}

TPieceHeader* TCRBlobData::AppendPiece(TPiece piece) {
  TPieceHeader* listed = piece.release();
  listed->owner_ = this;
  size_ += listed->Used();
  Relink(last_, listed);
  Relink(listed, nullptr);
  return listed;
}

TPiece TCRBlobData::DeletePiece(TPieceHeader* piece) {
  Require(piece->owner_ == this);
  Relink(piece->prev_, piece->next_);
  size_ -= piece->Used();
  // The cursor may point at this piece or at a later one whose start has just moved.
  cursor_ = {};
  piece->owner_ = nullptr;
  piece->prev_ = nullptr;
  piece->next_ = nullptr;
  return TPiece(piece);
}

void TCRBlobData::Relink(TPieceHeader* prev, TPieceHeader* next) {
  if (prev != nullptr) {
    prev->next_ = next;
  } else {
    first_ = next;
  }
  if (next != nullptr) {
    next->prev_ = prev;
  } else {
    last_ = prev;
  }
}

void TCRBlobData::FreePieces() {
  while (first_ != nullptr) FreePiece(first_);
}

TPieceHeader* TCRBlobData::ReallocPiece(TPieceHeader* piece, size_t size) {
  Require(piece->owner_ == this);
  if (size == 0) {
    FreePiece(piece);
    return nullptr;
  }
  if (size == piece->Size()) return piece;
  cursor_ = {};
  // Has to come before the resize: bytes past the new size are about to go, and size_ must stop
  // counting them.
  piece->SetUsed(std::min(piece->Used(), size));
  piece = ResizeBlock(piece, size);
  piece->size_ = static_cast<int32_t>(size);
  // realloc may have moved the block; its own links came along, but the neighbours, first_ or
  // last_ still hold the old address.
  Relink(piece->prev_, piece);
  Relink(piece, piece->next_);
  return piece;
}

void TCRBlobData::ShrinkPieces() {
  for (TPieceHeader* piece = first_; piece != nullptr;) {
    // Steps on before shrinking, since the piece may move or be freed.
    ShrinkPiece(std::exchange(piece, piece->Next()));
  }
}

void TCRBlobData::Defrag(size_t piece_size) {
  if (piece_size == 0 || piece_size > size_) piece_size = std::min(size_, kMaxPieceSize);

  // Leading pieces that are full enough, or hold all that is left, stay where they are.
  size_t remaining = size_;
  TPieceHeader* piece = first_;
  while (piece != nullptr) {
    // For piece_size 10 and pieces of 10, 4 and 11, the first stays and the other 15 bytes become
    // 10 and 5.
    if (piece->Used() != 0 && piece->Used() < std::min(piece_size, remaining)) break;
    remaining -= piece->Used();
    TPieceHeader* passed = std::exchange(piece, piece->Next());
    if (passed->Used() == 0) FreePiece(passed);
  }

  // The copy is finished before the old pieces are freed, so a failed allocation loses no content.
  TCRBlobData rest;
  for (TPieceHeader* source = piece; source != nullptr; source = source->next_) {
    rest.AppendBytes(source->Bytes(), piece_size);
  }
  while (piece != nullptr) FreePiece(std::exchange(piece, piece->Next()));
  TakePieces(rest);
}

void TCRBlobData::MoveToRollback(TCRBlobData& rollback) {
  // Copying comes first, so a failed allocation leaves both objects unchanged. `rollback` gets the
  // original blocks, so pointers to pieces then lead into its list.
  TCRBlobData copy;
  for (TPieceHeader* piece = first_; piece != nullptr; piece = piece->next_) {
    copy.AppendBytes(piece->Bytes(), std::min(size_, kMaxPieceSize));
  }
  rollback.FreePieces();
  rollback.IsNull = IsNull;
  rollback.TakePieces(*this);
  TakePieces(copy);
}

// Moves blocks without copying bytes. `source` must be a different object, or the loop would not
// end.
void TCRBlobData::TakePieces(TCRBlobData& source) {
  while (source.first_ != nullptr) AppendPiece(source.DeletePiece(source.first_));
}

void TCRBlobData::ReplaceContent(TByteView bytes) {
  TCRBlobData fresh;
  fresh.AppendBytes(bytes, std::min(bytes.size(), PieceSize));
  FreePieces();
  TakePieces(fresh);
}

}  // namespace xelvantis
