#pragma once

#include <mutex>

#include "crypto/cipher/legacy/blowfish.h"
#include "crypto/random/system_random.h"
#include "runtime/threads/per_process.h"

namespace xelvantis {

class TStream;

// A private generator that threads may share. It gives the system's random bytes until it is seeded
// with bytes. From then on it gives a sequence, whitened under a key of its own, that the same seed
// repeats on the same object: never take a secret from it. An empty seed ends that.
class TScRandom : public IScRandom {
 public:
  TScRandom();

  void Seed(TByteView data) final;
  void Random(TByteSpan buffer) final;

  // Seeds with the whole stream, from its start.
  void SeedFromStream(TStream& stream);

 protected:
  // The sequence itself; here, of a 32-bit linear congruential generator. Both run under the lock.
  virtual void LoadRegister(TByteView seed);
  virtual void Generate(TByteSpan buffer);

  void Whiten(TByteSpan bytes) { cipher_.EncodeAndResetIV(bytes); }

 private:
  // A forked child carries on from the state that it finds, under a lock of its own: a thread of
  // the parent may have held this one at the fork.
  TPerProcess<std::mutex> mutex_;
  TCipher_Blowfish cipher_;
  bool seeded_ = false;
  TSecret<std::array<uint8_t, sizeof(uint32_t)>> register_;
};

// The same over a 128-bit linear feedback shift register.
class TScRandomLFSR final : public TScRandom {
 private:
  void LoadRegister(TByteView seed) override;
  void Generate(TByteSpan buffer) override;

  TSecret<std::array<uint8_t, 16>> shift_register_;
  size_t position_ = 0;
};

}  // namespace xelvantis
