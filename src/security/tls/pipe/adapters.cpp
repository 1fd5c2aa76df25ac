/*
 * Lets code that expects a stream write into a pipe, and crosses two pipes into a two-way channel.
 */
#include "security/tls/pipe/adapters.h"

#include "runtime/errors/exception.h"
#include "security/tls/pipe/messages.h"

namespace xelvantis {

size_t TScPipeWriterStream::Write(TByteView bytes) {
  if (!bytes.empty()) writer_.Append(bytes);
  return bytes.size();
}

size_t TScPipeWriterStream::Read(TByteSpan /*buffer*/) { throw Exception(kStreamIsWriteOnly); }

std::pair<TScDuplexPipe, TScDuplexPipe> TScDuplexPipe::CreatePair(const TScPipeOptions& options) {
  const auto first = std::make_shared<TScPipe>(options);
  const auto second = std::make_shared<TScPipe>(options);
  // The ends mirror each other: what one writes to `second`, the other reads.
  return {{first, second}, {second, first}};
}

}  // namespace xelvantis
