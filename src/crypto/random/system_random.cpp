/*
 * Draws bytes straight from the kernel's getrandom, and wraps that in a stateless object that
 * RandomSource hands to every caller.
 */
#include "crypto/random/system_random.h"

#include <sys/random.h>

#include <cerrno>

#include "crypto/byte_utils.h"
#include "crypto/error.h"
#include "runtime/threads/immortal.h"

namespace xelvantis {
namespace {

class TSystemRandom final : public IScRandom {
 public:
  void Seed(TByteView) override {}
  void Random(TByteSpan buffer) override { FillRandom(buffer); }
};

}  // namespace

void FillRandom(TByteSpan buffer) {
  while (!buffer.empty()) {
    const ssize_t count = getrandom(buffer.data(), buffer.size(), 0);
    if (count >= 0) {
      // The kernel may deliver fewer bytes than asked, so the loop continues with the rest; a call
      // interrupted by a signal is simply repeated.
      buffer = buffer.subspan(count);
    } else if (errno != EINTR) {
      throw Exception(Format(scconsts::snorandombytes, errno));
    }
  }
}

TBytes RandomBytes(size_t count) {
  TBytes bytes(count);
  FillRandom(bytes);
  return bytes;
}

void IScRandom::RandomRange(TByteSpan buffer, size_t offset, size_t count) {
  Random(WritableRangeOf(buffer, offset, count));
}

IScRandom& RandomSource() { return Immortal<TSystemRandom>(); }

}  // namespace xelvantis
