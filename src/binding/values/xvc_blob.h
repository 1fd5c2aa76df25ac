#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "binding/client/exchange/charset_codec.h"
#include "binding/client/library/gds.h"
#include "foundation/blob/blob.h"

namespace xelvantis {

class TGDSConnection;
class TGDSTransaction;

// A blob that is tied to one on the server. While Cached, the content is read once, on demand, and
// written back whole; otherwise reads and writes go straight to the server. The connection and the
// transaction are borrowed, and are needed only for as long as the server is.
class TXVCBlob : public TCompressedBlob {
 public:
  explicit TXVCBlob(TGDSConnection* connection = nullptr, TGDSTransaction* transaction = nullptr,
                    bool is_unicode = false);
  ~TXVCBlob() override;

  void SetConnection(TGDSConnection* connection) { connection_ = connection; }
  void SetTransaction(TGDSTransaction* transaction) { transaction_ = transaction; }

  const ISC_QUAD& GetID() const { return id_; }
  void SetID(ISC_QUAD id);
  // Makes this the server's blob `id`, whose content is read when it is first needed.
  void SetFetchedID(ISC_QUAD id);
  bool NeedsRead() const { return needs_read_; }

  // What the server is told about the content, and what it should convert it to.
  int SubType() const { return sub_type_.value_or(0); }
  void SetSubType(int value) { sub_type_ = value; }
  void SetTargetSubType(int value) { target_sub_type_ = value; }
  void SetCharsetID(int value) { charset_id_ = value; }
  void SetTargetCharsetID(int value) { target_charset_id_ = value; }
  // For creating the server's blob, or with `reading` for opening it to read.
  TBytes BuildBPB(bool reading = false) const;
  // The character set of text on the server, when it is not UTF-8. The blob holds the text as
  // UTF-8 and is then read whole, as a wide one is.
  void SetTextCodec(const TCharsetCodec* codec) { text_codec_ = codec; }
  const TCharsetCodec* TextCodec() const { return text_codec_; }

  // Only a stream blob can be read or written at a position without being cached.
  bool Streamed() const { return streamed_; }
  void SetStreamed(bool value);
  // Switching on reads the server's content; switching off needs an empty cache.
  bool Cached() const { return cached_; }
  void SetCached(bool value);

  size_t GetSize() override;
  size_t Read(size_t position, size_t count, TByteSpan buffer) override;
  void Write(size_t position, TByteView bytes) override;
  void Clear() override;
  void Truncate(size_t size) override;
  void FreeServerHandle() override;
  void Disconnect() override { FreeServerHandle(); }

  // Starts a new blob on the server, which WriteSegment fills, and Write too unless Cached.
  void CreateServerBlob();
  // Sends as many segments as `bytes` needs.
  void WriteSegment(TByteView bytes);
  // Writes the whole content to a new blob on the server, whose identifier this one takes.
  void WriteBlob();
  void ReadBlob();

 protected:
  Ref<TBlob> CreateClone() override;
  void CheckValue() override;

 private:
  enum TOpenState : uint8_t { kClosed, kReading, kWriting };

  // Whether the server's content is not what the blob holds, but UTF-16 of it or UTF-8 of another
  // character set, so that only the whole of it can be read.
  bool IsConverted() const { return IsUnicode() || text_codec_; }
  void Check(ISC_STATUS result) const;
  void CheckHandles() const;
  void Open(TOpenState state);
  void OpenForReading();
  void Discard() noexcept;
  void Seek(size_t position);
  size_t ServerSize();
  size_t ReadSegments(TByteSpan buffer);
  TBytes ReadContent();
  size_t ReadFromServer(size_t position, TByteSpan buffer);
  void WriteContent();

  TGDSConnection* connection_;
  TGDSTransaction* transaction_;
  TGDS* gds_ = nullptr;  // Of the open handle.
  ISC_QUAD id_;
  TClientHandle handle_ = 0;
  TStatusVector status_;
  size_t total_length_ = 0;
  std::optional<int> sub_type_;
  std::optional<int> target_sub_type_;
  int charset_id_ = -1;
  int target_charset_id_ = -1;
  const TCharsetCodec* text_codec_ = nullptr;
  TOpenState state_ = kClosed;
  bool read_started_ = false;
  bool cached_ = true;
  bool streamed_ = false;
  bool needs_read_ = false;
};

// Appends what came from the server to `blob` as one piece of its own width, without counting as a
// change that Cancel could undo.
void AppendText(TBlob& blob, std::string_view text);

}  // namespace xelvantis
