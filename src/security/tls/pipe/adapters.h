#pragma once

#include <memory>
#include <utility>

#include "runtime/streams/stream.h"
#include "security/tls/pipe/pipe.h"

namespace xelvantis {

// Writes into a pipe as a stream. It never flushes, and has no size or position.
class TScPipeWriterStream final : public TStream {
 public:
  explicit TScPipeWriterStream(TScPipeWriter& writer) : writer_(writer) {}

  size_t Write(TByteView bytes) override;
  // Always throws.
  size_t Read(TByteSpan buffer) override;
  int64_t Seek(int64_t /*offset*/, TSeekOrigin /*origin*/) override { return 0; }
  int64_t Size() override { return 0; }

 private:
  TScPipeWriter& writer_;
};

// One end of a two-way channel: the reader of one pipe and the writer of another. The two ends
// share both pipes, so either may be destroyed first.
class TScDuplexPipe {
 public:
  TScDuplexPipe(std::shared_ptr<TScPipe> incoming, std::shared_ptr<TScPipe> outgoing)
      : incoming_(std::move(incoming)), outgoing_(std::move(outgoing)) {}

  static std::pair<TScDuplexPipe, TScDuplexPipe> CreatePair(const TScPipeOptions& options = {});

  TScPipeReader& Input() const { return incoming_->Reader(); }
  TScPipeWriter& Output() const { return outgoing_->Writer(); }

 private:
  std::shared_ptr<TScPipe> incoming_;
  std::shared_ptr<TScPipe> outgoing_;
};

}  // namespace xelvantis
