/*
 * Moves a blob's content between memory and the server through one client handle, with state_
 * telling whether that handle is closed, reading or writing. A fetched identifier only sets
 * needs_read_; the content arrives later, when CheckValue calls ReadBlob. Uncached reads and
 * writes use the open handle segment by segment, while WriteBlob loads any unread content, creates
 * a new blob, sends everything and closes the handle, which is what stores it. Client calls report
 * through the shared status_, so Check must run before the next call overwrites it.
 */
#include "binding/values/xvc_blob.h"

#include <algorithm>
#include <array>
#include <utility>

#include "access/messages.h"
#include "binding/client/exchange/client_text.h"
#include "binding/client/exchange/info_reader.h"
#include "binding/connection/gds_connection.h"
#include "binding/messages.h"
#include "runtime/format/format.h"
#include "runtime/text/unicode.h"

namespace xelvantis {
namespace {

// Segment lengths are passed as uint16_t, so larger buffers are split: 150000 bytes go out as
// 65535, 65535 and 18930.
constexpr size_t kMaxSegmentSize = UINT16_MAX;

enum : uint8_t {
  kBPBVersion = 1,
  kBPBSourceType = 1,
  kBPBTargetType = 2,
  kBPBType = 3,
  kBPBSourceCharset = 4,
  kBPBTargetCharset = 5,
  kBPBTypeStream = 1,
};

}  // namespace

TXVCBlob::TXVCBlob(TGDSConnection* connection, TGDSTransaction* transaction, bool is_unicode)
    : TCompressedBlob(is_unicode), connection_(connection), transaction_(transaction) {}

TXVCBlob::~TXVCBlob() {
  // The end of the transaction has usually closed the handle, so a failure means nothing.
  if (state_ != kClosed && gds_->isc_close_blob.IsLinked()) {
    gds_->isc_close_blob(status_.data(), &handle_);
  }
}

Ref<TBlob> TXVCBlob::CreateClone() {
  // The identifier, the handle and needs_read_ stay behind, so the clone shares the settings but
  // never closes this blob's handle.
  Ref<TXVCBlob> clone = MakeRef<TXVCBlob>(connection_, transaction_, IsUnicode());
  clone->cached_ = cached_;
  clone->streamed_ = streamed_;
  clone->sub_type_ = sub_type_;
  clone->target_sub_type_ = target_sub_type_;
  clone->charset_id_ = charset_id_;
  clone->target_charset_id_ = target_charset_id_;
  clone->text_codec_ = text_codec_;
  return clone;
}

void TXVCBlob::SetID(ISC_QUAD id) {
  FreeServerHandle();
  id_ = id;
}

void TXVCBlob::SetFetchedID(ISC_QUAD id) {
  SetID(id);
  GetData().Clear();
  needs_read_ = true;
}

// After one version byte, each item is a tag, the length 1 and the low byte of its value. Sub-type
// 1 on a streamed blob with nothing else set gives 1, 1 1 1, 3 1 1; with nothing set at all the
// buffer stays empty, without even the version.
TBytes TXVCBlob::BuildBPB(bool reading) const {
  TBytes buffer;
  const auto append = [&](uint8_t item, int value) {
    if (buffer.empty()) buffer.push_back(kBPBVersion);
    buffer.insert(buffer.end(), {item, 1, static_cast<uint8_t>(value)});
  };
  if (sub_type_) append(kBPBSourceType, *sub_type_);
  if (target_sub_type_) append(kBPBTargetType, *target_sub_type_);
  // Read, a text blob comes out already in the attachment's set; the server would take that text
  // to be in a set named here and convert it a second time, which garbles every character outside
  // ASCII of another set. NONE it passes through unchanged.
  if (charset_id_ >= 0) append(kBPBSourceCharset, reading ? kCharsetNone : charset_id_);
  if (target_charset_id_ >= 0) append(kBPBTargetCharset, target_charset_id_);
  if (streamed_) append(kBPBType, kBPBTypeStream);
  return buffer;
}

void TXVCBlob::SetStreamed(bool value) {
  if (streamed_ && !value && state_ != kClosed) throw Exception(SCannotChangeStreamed);
  streamed_ = value;
}

void TXVCBlob::SetCached(bool value) {
  if (value == cached_) return;
  if (!value && GetData().GetSize() > 0) throw Exception(SCannotDisableBlobCache);
  // Reads before the flag changes, so that a failure on the server leaves caching off.
  if (value && id_ != ISC_QUAD{}) ReadBlob();
  cached_ = value;
  if (cached_) FreeServerHandle();
}

void TXVCBlob::CheckValue() {
  if (needs_read_) ReadBlob();
}

size_t TXVCBlob::GetSize() {
  // The server counts the bytes of its own encoding.
  if (IsConverted()) CheckValue();
  return needs_read_ ? ServerSize() : TCompressedBlob::GetSize();
}

size_t TXVCBlob::Read(size_t position, size_t count, TByteSpan buffer) {
  if (cached_ || state_ != kReading || IsConverted()) {
    return TCompressedBlob::Read(position, count, buffer);
  }
  return ReadFromServer(position,
                        count == 0 ? buffer : buffer.first(std::min(count, buffer.size())));
}

void TXVCBlob::Write(size_t position, TByteView bytes) {
  if (!cached_ && state_ == kWriting) {
    if (streamed_) Seek(position);
    return WriteSegment(bytes);
  }
  // A write may cover only part of the content, so the rest has to be loaded before the cache
  // takes over.
  CheckValue();
  cached_ = true;
  TCompressedBlob::Write(position, bytes);
}

void TXVCBlob::Clear() {
  // Content that is about to be dropped need not be fetched, and a later read must not bring it
  // back.
  needs_read_ = false;
  TCompressedBlob::Clear();
}

void TXVCBlob::Truncate(size_t size) {
  if (size > 0) CheckValue();
  needs_read_ = false;
  TCompressedBlob::Truncate(size);
  if (streamed_) id_ = {};
}

void TXVCBlob::Check(ISC_STATUS result) const {
  if (result <= 0) return;
  const EXVCError error =
      connection_
          ? gds_->GetErrorText(status_.data(), connection_->UseUnicode(), connection_->TextCodec())
          : gds_->GetErrorText(status_.data(), /*utf8=*/false);
  if (!connection_) throw error;
  // Lost, the connection must not try to end its work on the server.
  connection_->NoteError(error);
  throw connection_->ErrorAsTold(error);
}

void TXVCBlob::CheckHandles() const {
  if (!connection_) throw Exception(kConnectionNotDefined);
  if (!transaction_) throw Exception(STransactionNotAssigned);
}

void TXVCBlob::Open(TOpenState state) {
  CheckHandles();
  FreeServerHandle();
  if (state == kReading && id_ == ISC_QUAD{}) throw Exception(SCantReadEmptyBlobID);
  if (state == kWriting) id_ = {};

  // Set only after the old handle is closed, since closing goes through the library that opened
  // it.
  gds_ = &connection_->GDS();
  const TBytes bpb = BuildBPB(state == kReading);
  const auto& open = state == kReading ? gds_->isc_open_blob2 : gds_->isc_create_blob2;
  Check(open(status_.data(), connection_->DatabaseHandle(), transaction_->TransactionHandle(),
             &handle_, &id_, static_cast<uint16_t>(bpb.size()), bpb.data()));
  // Reached only on success, so after a failed open the state stays closed and nothing tries to
  // close a handle that never existed.
  state_ = state;
}

void TXVCBlob::OpenForReading() {
  if (state_ == kReading) return;
  Open(kReading);
  read_started_ = false;

  constexpr uint8_t kItems[] = {kInfoBlobTotalLength, kInfoBlobType};
  std::array<uint8_t, 32> reply{};
  Check(gds_->isc_blob_info(status_.data(), &handle_, sizeof kItems, kItems, reply.size(),
                            reply.data()));
  const std::optional<TInfoCluster> length = TInfoReader(reply).Find(kInfoBlobTotalLength);
  const std::optional<TInfoCluster> type = TInfoReader(reply).Find(kInfoBlobType);
  if (!length) throw Exception(SSQLInfoError);
  total_length_ = static_cast<uint32_t>(length->AsInteger());
  // Seeking works only on a stream blob, so the setting is dropped when the server reports another
  // type or none.
  streamed_ = streamed_ && type && type->AsInteger() == kBPBTypeStream;
}

void TXVCBlob::FreeServerHandle() {
  // Marked closed before the call, so that an error thrown below cannot lead to a second close of
  // the same handle.
  const TOpenState state = std::exchange(state_, kClosed);
  if (state == kClosed) return;
  const ISC_STATUS result = gds_->isc_close_blob(status_.data(), &handle_);
  handle_ = 0;
  // Closing stores what was written. A handle for reading may have ended with its transaction.
  if (state == kWriting) Check(result);
}

// Gives the handle up after a failure, along with anything written through it.
void TXVCBlob::Discard() noexcept {
  const TOpenState state = std::exchange(state_, kClosed);
  if (state == kClosed) return;
  // Closing would store a half-written blob, so one being written is cancelled, and its identifier
  // is cleared below because it no longer names anything.
  const auto& end = state == kWriting ? gds_->isc_cancel_blob : gds_->isc_close_blob;
  if (end.IsLinked()) end(status_.data(), &handle_);
  handle_ = 0;
  if (state == kWriting) id_ = {};
}

void TXVCBlob::Seek(size_t position) {
  constexpr int16_t kFromStart = 0;
  ISC_LONG reached = -1;
  Check(gds_->isc_seek_blob(status_.data(), &handle_, kFromStart, static_cast<ISC_LONG>(position),
                            &reached));
  if (static_cast<size_t>(reached) != position) throw Exception(SCantSetReadPosition);
}

// A length above zero is answered from the open handle with the content still unread. Otherwise
// ReadBlob settles the matter: it clears needs_read_ and sets the null mark, so later calls need
// not ask the server again.
size_t TXVCBlob::ServerSize() {
  CheckHandles();
  if (id_ != ISC_QUAD{}) {
    OpenForReading();
    if (total_length_ > 0) return total_length_;
  }
  ReadBlob();
  return 0;
}

// Fills `buffer`, unless the blob ends first.
size_t TXVCBlob::ReadSegments(TByteSpan buffer) {
  read_started_ = true;
  size_t size = 0;
  while (size < buffer.size()) {
    const auto room = static_cast<uint16_t>(std::min(buffer.size() - size, kMaxSegmentSize));
    uint16_t length = 0;
    const ISC_STATUS result =
        gds_->isc_get_segment(status_.data(), &handle_, &length, room, &buffer[size]);
    if (result == kIscSegmentEof) break;
    // kIscSegment is no error: the segment was longer than the room offered, and the next call
    // continues with its rest.
    if (result != kIscSegment) Check(result);
    size += length;
  }
  return size;
}

TBytes TXVCBlob::ReadContent() {
  if (state_ == kReading && read_started_) {
    // Earlier reads have moved the position. A stream can go back to 0; any other blob has to be
    // closed and opened again.
    streamed_ ? Seek(0) : FreeServerHandle();
  }
  OpenForReading();
  // One byte more shows the end. A blob that the server converts can outgrow its stored length.
  TBytes content(total_length_ + 1);
  size_t size = ReadSegments(content);
  // A full buffer means there may be more. With a stored length of 100 and 250 bytes after
  // conversion, the buffer grows from 101 to 202 to 404, and is then cut to 250.
  while (size == content.size()) {
    content.resize(2 * size);
    size += ReadSegments(TByteSpan(content).subspan(size));
  }
  content.resize(size);
  return content;
}

void TXVCBlob::ReadBlob() {
  CheckHandles();
  TBytes content;
  try {
    if (id_ != ISC_QUAD{}) content = ReadContent();
  } catch (...) {
    Discard();
    throw;
  }
  if (!content.empty() && !streamed_) cached_ = true;
  // Only an uncached stream keeps its handle, for later reads at a position.
  if (cached_ || !streamed_) FreeServerHandle();

  GetData().Clear();
  if (text_codec_ && !IsUnicode() && !content.empty()) {
    std::string text;
    text_codec_->DecodeAll(AsText(content), text, STextBlobHolder);
    AppendText(*this, text);
  } else if (!content.empty()) {
    AppendText(*this, AsText(content));
  }
  // Null means having no identifier; a blob that exists on the server with no bytes is empty but
  // not null.
  GetData().IsNull = id_ == ISC_QUAD{};
  needs_read_ = false;
}

size_t TXVCBlob::ReadFromServer(size_t position, TByteSpan buffer) {
  if (id_ == ISC_QUAD{}) throw Exception(SBlobNotAllocated);
  if (streamed_) Seek(position);
  const size_t size = ReadSegments(buffer);
  // A short read shows the end of the blob. A stream can still be sought, so it moves to the cache
  // only when a read from 0 got everything, as when 1000 bytes go into a buffer of 4096.
  if (size < buffer.size() && (!streamed_ || position == 0)) {
    // From now on the cache answers, and it is filled when first asked.
    cached_ = true;
    if (!streamed_) FreeServerHandle();
  }
  return size;
}

void TXVCBlob::CreateServerBlob() {
  Open(kWriting);
  needs_read_ = false;
}

void TXVCBlob::WriteSegment(TByteView bytes) {
  if (state_ != kWriting) throw Exception(SBlobNotAllocated);
  while (!bytes.empty()) {
    const auto size = static_cast<uint16_t>(std::min(bytes.size(), kMaxSegmentSize));
    Check(gds_->isc_put_segment(status_.data(), &handle_, size, bytes.data()));
    bytes = bytes.subspan(size);
  }
}

void TXVCBlob::WriteContent() {
  if (text_codec_ && !IsUnicode()) {
    std::string text;
    text_codec_->EncodeAll(AsText(GetData().ReadAll()), text, STextBlobHolder);
    return WriteSegment(xelvantis::AsBytes(text));
  }
  if (!IsUnicode()) {
    for (TPieceHeader* piece = FirstPiece(); piece; piece = piece->Next()) {
      WriteSegment(piece->Bytes());
    }
    return;
  }
  const std::string text = ToUtf8(LoadUtf16(GetData().ReadAll()));
  connection_->CheckSendable(text);
  for (std::string_view rest = text; !rest.empty();) {
    // WriteSegment splits by byte count alone and could cut a character in two, so the text is
    // divided here first.
    const std::string_view segment = TruncateUtf8(rest, kMaxSegmentSize);
    WriteSegment(xelvantis::AsBytes(segment));
    rest.remove_prefix(segment.size());
  }
}

void TXVCBlob::WriteBlob() {
  // Must come first: CreateServerBlob gives up the old identifier and clears needs_read_, after
  // which unread content could not be fetched.
  CheckValue();
  CreateServerBlob();
  try {
    WriteContent();
  } catch (...) {
    Discard();
    throw;
  }
  FreeServerHandle();
}

void AppendText(TBlob& blob, std::string_view text) {
  // One UTF-16 unit for each UTF-8 byte is always enough: a four-byte character gets room for four
  // units and uses two. ShrinkPiece then deals with the spare room.
  TPiece piece = TBlob::AllocPiece(text.size() * (blob.IsUnicode() ? sizeof(char16_t) : 1));
  if (blob.IsUnicode()) {
    piece->SetUsed(TakeUtf16(text, piece->Room()) * sizeof(char16_t));
  } else {
    CopyBytes(AsBytes(text), piece->PieceData());
    piece->SetUsed(text.size());
  }
  blob.ShrinkPiece(blob.AppendPiece(std::move(piece)));
}

}  // namespace xelvantis
