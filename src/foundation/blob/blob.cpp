#include "foundation/blob/blob.h"

#include <algorithm>
#include <utility>

#include "foundation/blob/messages.h"
#include "runtime/errors/exception.h"
#include "runtime/streams/stream.h"
#include "runtime/text/unicode.h"

namespace xelvantis {
namespace {

// Calls `consume` with the content, a chunk at a time, and with each chunk's position.
template <class Consumer>
void ForEachChunk(TBlob& blob, size_t chunk_size, Consumer consume) {
  TBytes buffer(chunk_size);
  for (size_t position = 0;;) {
    const size_t count = blob.Read(position, chunk_size, buffer);
    if (count == 0) return;
    consume(position, TByteView(buffer).first(count));
    position += count;
  }
}

}  // namespace

TBlob::TBlob(bool is_unicode) : data_(MakeRef<TCRBlobData>()), is_unicode_(is_unicode) {}

Ref<TBlob> TBlob::CreateClone() { return MakeRef<TBlob>(IsUnicode()); }

Ref<TCRBlobData> TBlob::CreateBlobData() { return MakeRef<TCRBlobData>(); }

Ref<TBlob> TBlob::Clone(bool from_rollback, bool share_data) {
  const TRollbackView view(*this, from_rollback);
  Ref<TBlob> clone = CreateClone();
  if (from_rollback || share_data) clone->SetDataFrom(*this);
  return clone;
}

void TBlob::Assign(TBlob& source) {
  constexpr size_t kChunkSize = 65536;
  if (&source.GetData() == &GetData()) return;
  Clear();
  SetIsUnicode(source.IsUnicode());
  ForEachChunk(source, kChunkSize,
               [&](size_t position, TByteView chunk) { Write(position, chunk); });
}

void TBlob::SetData(TCRBlobData& content) {
  if (&content == &GetData()) return;
  Require(!use_rollback_);
  data_ = Ref(&content);
}

void TBlob::SetSize(size_t size) {
  CheckValue();
  if (size == GetData().GetSize()) return;
  BeginChange();
  GetData().SetSize(size);
}

bool TBlob::IsEmpty() {
  CheckValue();
  return GetData().GetSize() == 0;
}

bool TBlob::IsNull() { return IsEmpty() && GetData().IsNull; }

size_t TBlob::Read(size_t position, size_t count, TByteSpan buffer) {
  CheckValue();
  return GetData().Read(position, count, buffer);
}

void TBlob::Write(size_t position, TByteView bytes) {
  BeginChange();
  GetData().Write(position, bytes);
}

void TBlob::Clear() {
  if (!IsNull()) BeginChange();
  GetData().Clear();
}

void TBlob::Truncate(size_t size) {
  BeginChange();
  GetData().Truncate(size);
}

void TBlob::AddCR() {
  CheckValue();
  BeginChange();
  GetData().AddCR(IsUnicode());
}

void TBlob::RemoveCR() {
  CheckValue();
  BeginChange();
  GetData().RemoveCR(IsUnicode());
}

void TBlob::SetIsUnicode(bool value) {
  if (value == is_unicode_) return;
  if (IsEmpty()) {
    is_unicode_ = value;
    return;
  }
  const std::string text = AsString();
  BeginChange();
  is_unicode_ = value;
  SetAsString(text);
}

size_t TBlob::GetSizeAnsi() {
  Require(IsUnicode());
  CheckValue();
  return GetData().GetSizeAnsi();
}

size_t TBlob::GetUniPosition(size_t ansi_position) {
  Require(IsUnicode());
  CheckValue();
  return GetData().GetUniPosition(ansi_position);
}

size_t TBlob::GetSizeUni() {
  Require(!IsUnicode());
  CheckValue();
  return GetData().GetSizeUni();
}

size_t TBlob::GetAnsiPosition(size_t uni_position) {
  Require(!IsUnicode());
  CheckValue();
  return GetData().GetAnsiPosition(uni_position);
}

template <class Container>
Container TBlob::ReadWhole() {
  constexpr size_t kUnit = sizeof(typename Container::value_type);
  const auto units = [](size_t bytes) { return (bytes + kUnit - 1) / kUnit; };
  const size_t size = GetSize();
  Container content(units(size), 0);
  if (size != 0)
    content.resize(units(Read(0, size, {reinterpret_cast<uint8_t*>(content.data()), size})));
  return content;
}

std::string TBlob::AsString() {
  return IsUnicode() ? ToUtf8(ReadWhole<std::u16string>()) : ReadWhole<std::string>();
}

std::u16string TBlob::AsWideString() {
  return IsUnicode() ? ReadWhole<std::u16string>() : ToUtf16(ReadWhole<std::string>());
}

TBytes TBlob::AsBytes() { return ReadWhole<TBytes>(); }

void TBlob::SetAsString(std::string_view text) {
  if (IsUnicode()) return SetAsWideString(ToUtf16(text));
  SetAsBytes(xelvantis::AsBytes(text));
}

void TBlob::SetAsWideString(std::u16string_view text) {
  if (!IsUnicode()) return SetAsString(ToUtf8(text));
  SetAsBytes(xelvantis::AsBytes(text));
}

void TBlob::SetAsBytes(TByteView bytes) {
  Clear();
  Write(0, bytes);
}

void TBlob::LoadFromStream(TStream& stream) {
  Clear();
  const auto size = static_cast<size_t>(stream.Size());
  if (size == 0) return;
  stream.SetPosition(0);
  TBytes chunk;
  for (size_t position = 0; position < size; position += chunk.size()) {
    chunk.resize(std::min(size - position, GetPieceSize()));
    stream.ReadBuffer(chunk);
    Write(position, chunk);
  }
}

void TBlob::SaveToStream(TStream& stream) {
  stream.SetSize(0);
  stream.SetPosition(0);
  ForEachChunk(*this, GetPieceSize(), [&](size_t, TByteView chunk) { stream.WriteBuffer(chunk); });
}

void TBlob::LoadFromFile(const std::string& file_name) {
  TFileStream file(file_name, fmOpenRead);
  LoadFromStream(file);
}

void TBlob::SaveToFile(const std::string& file_name) {
  TFileStream file(file_name, fmCreate);
  SaveToStream(file);
}

void TBlob::SetPieceSize(size_t size) {
  Require(size > 0);
  GetData().PieceSize = size;
}

size_t TBlob::GetLargePieceSize() const {
  return std::max(GetData().PieceSize, GetData().LargePieceSize);
}

void TBlob::BeginChange() {
  if (keeps_rollback_ && !rollback_) SaveToRollback();
}

void TBlob::SaveToRollback() {
  if (!keeps_rollback_) throw Exception(kBlobMustBeCached);
  Ref<TCRBlobData> rollback = CreateBlobData();
  data_->MoveToRollback(*rollback);
  rollback_ = std::move(rollback);
  rollback_is_unicode_ = is_unicode_;
}

void TBlob::Commit() {
  use_rollback_ = false;
  rollback_ = nullptr;
}

void TBlob::Cancel() {
  if (!rollback_) return;
  use_rollback_ = false;
  data_ = std::exchange(rollback_, nullptr);
  is_unicode_ = rollback_is_unicode_;
}

}  // namespace xelvantis
