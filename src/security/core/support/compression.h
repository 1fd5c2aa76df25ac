#pragma once

#include <cstddef>

#include "runtime/errors/exception.h"
#include "runtime/text/bytes.h"
#include "security/core/support/messages.h"

namespace xelvantis {

// The compression of one direction of a connection.
class IScCompression {
 public:
  virtual ~IScCompression() = default;

  // Both write `written` bytes to `dest`, and return false when they must be called again for more.
  virtual bool Compress(TByteView source, TByteSpan dest, size_t& written, bool last) = 0;
  // What it has used is dropped from `source`.
  virtual bool Decompress(TByteView& source, TByteSpan dest, size_t& written) = 0;
  // Forget the history that earlier data has built up.
  virtual void ResetCompressor() = 0;
  virtual void ResetDecompressor() = 0;
};

// The library has no deflate, so every operation throws rather than lose the data. Peers must never
// be offered compression.
class TScZCompression final : public IScCompression {
 public:
  bool Compress(TByteView, TByteSpan, size_t&, bool) override { Refuse(); }
  bool Decompress(TByteView&, TByteSpan, size_t&) override { Refuse(); }
  void ResetCompressor() override { Refuse(); }
  void ResetDecompressor() override { Refuse(); }

 private:
  [[noreturn]] static void Refuse() { throw Exception(kOperationNotImplemented); }
};

}  // namespace xelvantis
