#pragma once

#include <string>
#include <string_view>

#include "foundation/base/shared_object.h"
#include "foundation/blob/blob_data.h"
#include "runtime/text/bytes.h"

namespace xelvantis {

class TStream;

// The value of a BLOB field: bytes, UTF-8 text, or UTF-16 text when IsUnicode. In cached mode the
// first change keeps the old content as a rollback copy, until Commit drops it or Cancel restores
// it. Reading is not const, because a driver's BLOB may load its content on demand.
class TBlob : public TSharedObject {
 public:
  explicit TBlob(bool is_unicode = false);

  // A BLOB made by CreateClone that shares this one's old content (`from_rollback`; the current
  // content when unchanged), its current content (`share_data`), or nothing.
  Ref<TBlob> Clone(bool from_rollback, bool share_data);
  // Copies the source's bytes and its text width.
  void Assign(TBlob& source);

  // The content in use: the rollback copy while that is swapped in.
  TCRBlobData& GetData() const { return use_rollback_ ? *rollback_ : *data_; }
  void SetData(TCRBlobData& content);
  void SetDataFrom(const TBlob& source) { SetData(source.GetData()); }

  virtual size_t GetSize() { return GetData().GetSize(); }
  virtual void SetSize(size_t size);
  bool IsEmpty();
  bool IsNull();

  // See TCRBlobData.
  virtual size_t Read(size_t position, size_t count, TByteSpan buffer);
  virtual void Write(size_t position, TByteView bytes);
  virtual void Clear();
  virtual void Truncate(size_t size);
  virtual void Defrag(size_t piece_size) { GetData().Defrag(piece_size); }
  void AddCR();
  void RemoveCR();

  bool IsUnicode() const { return use_rollback_ ? rollback_is_unicode_ : is_unicode_; }
  // Converts the content to the other text width.
  virtual void SetIsUnicode(bool value);
  // Sizes and positions in the other width. The first two need IsUnicode, the others its absence.
  virtual size_t GetSizeAnsi();
  size_t GetUniPosition(size_t ansi_position);
  virtual size_t GetSizeUni();
  size_t GetAnsiPosition(size_t uni_position);

  // The whole content; text is converted as needed. Setting an empty value leaves a BLOB that is
  // not null.
  std::string AsString();
  std::u16string AsWideString();
  TBytes AsBytes();
  void SetAsString(std::string_view text);
  void SetAsWideString(std::u16string_view text);
  void SetAsBytes(TByteView bytes);

  // Each replaces its target's whole content.
  virtual void LoadFromStream(TStream& stream);
  virtual void SaveToStream(TStream& stream);
  void LoadFromFile(const std::string& file_name);
  void SaveToFile(const std::string& file_name);

  // Direct access to the pieces, for drivers and the field encryptor; it keeps no rollback copy.
  TPieceHeader* FirstPiece() const { return GetData().FirstPiece(); }
  static TPiece AllocPiece(size_t size) { return TCRBlobData::AllocPiece(size); }
  TPieceHeader* AppendPiece(TPiece piece) { return GetData().AppendPiece(std::move(piece)); }
  TPiece DeletePiece(TPieceHeader* piece) { return GetData().DeletePiece(piece); }
  void FreePiece(TPieceHeader* piece) { GetData().FreePiece(piece); }
  TPieceHeader* ReallocPiece(TPieceHeader* piece, size_t size) {
    return GetData().ReallocPiece(piece, size);
  }
  TPieceHeader* ShrinkPiece(TPieceHeader* piece) { return GetData().ShrinkPiece(piece); }
  void ShrinkPieces() { GetData().ShrinkPieces(); }
  size_t GetPieceSize() const { return GetData().PieceSize; }
  void SetPieceSize(size_t size);
  size_t GetLargePieceSize() const;
  void SetLargePieceSize(size_t size) { GetData().LargePieceSize = size; }

  void EnableCache() { keeps_rollback_ = true; }
  bool CanRollback() const { return static_cast<bool>(rollback_); }
  virtual void Commit();
  virtual void Cancel();
  // Swaps the rollback copy in for reading, if there is one, or out again.
  bool GetUseRollback() const { return use_rollback_; }
  void SetUseRollback(bool value) { use_rollback_ = value && CanRollback(); }

  virtual void FreeServerHandle() {}

 protected:
  virtual Ref<TBlob> CreateClone();
  // Makes the content of a rollback copy. A subclass with its own content class also passes one to
  // SetData from its constructor.
  virtual Ref<TCRBlobData> CreateBlobData();
  // Runs before the content is read.
  virtual void CheckValue() {}
  virtual void SaveToRollback();

 private:
  void BeginChange();
  template <class Container>
  Container ReadWhole();

  Ref<TCRBlobData> data_;
  Ref<TCRBlobData> rollback_;
  bool is_unicode_;
  bool rollback_is_unicode_ = false;
  bool keeps_rollback_ = false;
  bool use_rollback_ = false;
};

// The class of the BLOBs in record fields, and the base of a driver's BLOB class.
class TCompressedBlob : public TBlob {
 public:
  using TBlob::TBlob;
};

// While it lives, and if `enabled`, a changed BLOB shows its old content.
class TRollbackView {
 public:
  TRollbackView(TBlob& blob, bool enabled) : blob_(blob), was_used_(blob.GetUseRollback()) {
    if (enabled) blob.SetUseRollback(true);
  }
  ~TRollbackView() { blob_.SetUseRollback(was_used_); }
  TRollbackView(const TRollbackView&) = delete;
  TRollbackView& operator=(const TRollbackView&) = delete;

 private:
  TBlob& blob_;
  bool was_used_;
};

}  // namespace xelvantis
