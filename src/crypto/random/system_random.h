#pragma once

#include <cstddef>

#include "runtime/text/bytes.h"

namespace xelvantis {

// Unpredictable bytes from the kernel, fit for keys. Nothing is buffered, so threads and forked
// processes never share any. Throws when the kernel cannot supply them.
void FillRandom(TByteSpan buffer);
TBytes RandomBytes(size_t count);

// A source of random bytes that threads may share.
class IScRandom {
 public:
  virtual ~IScRandom() = default;

  virtual void Seed(TByteView data) = 0;
  void SeedBytes(TByteView data) { Seed(data); }

  virtual void Random(TByteSpan buffer) = 0;
  void RandomRange(TByteSpan buffer, size_t offset, size_t count);
};

// The library's shared source: FillRandom behind the interface. Seeding it has no effect, so that
// no caller can make another's secrets repeatable.
IScRandom& RandomSource();

}  // namespace xelvantis
