// The kernels in 52-bit digits on the processor's 52-bit multiply-add (AVX-512 IFMA and VL).

#ifdef __x86_64__
#include <immintrin.h>

#define XELVANTIS_DIGIT_TARGET gnu::target("avx512ifma,avx512vl")
#include "security/core/bigint/montgomery_digit_kernels.h"

namespace xelvantis::montgomery {
namespace {

// Always-inline functions can only go into a caller whose target has their features, so this list
// must stay within XELVANTIS_DIGIT_TARGET.
#define XELVANTIS_IFMA [[gnu::target("avx512ifma,avx512vl"), gnu::always_inline]] static

struct TIfmaLanes {
  using TVector = __m256i;

  XELVANTIS_IFMA TVector Zero() { return _mm256_setzero_si256(); }
  XELVANTIS_IFMA TVector Broadcast(TLimb value) {
    return _mm256_set1_epi64x(static_cast<long long>(value));
  }
  XELVANTIS_IFMA TVector Load(const TLimb* digits) {
    // Limb arrays promise no 32-byte alignment, hence the unaligned load and store.
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(digits));
  }
  XELVANTIS_IFMA void Store(TLimb* digits, TVector vector) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(digits), vector);
  }
  XELVANTIS_IFMA TVector MoveDown(TVector high, TVector low) {
    return _mm256_alignr_epi64(high, low, 1);
  }
  XELVANTIS_IFMA TVector MultiplyAddLow(TVector sum, TVector a, TVector b) {
    // The lane keeps all 64 bits of the sum, with no carry to the next. Each digit step adds at
    // most four terms below 2^52, so 40 steps stay below 2^60.
    return _mm256_madd52lo_epu64(sum, a, b);
  }
  XELVANTIS_IFMA TVector MultiplyAddHigh(TVector sum, TVector a, TVector b) {
    return _mm256_madd52hi_epu64(sum, a, b);
  }
  XELVANTIS_IFMA TLimb SecondLane(TVector vector) {
    return static_cast<TLimb>(_mm256_extract_epi64(vector, 1));
  }
  XELVANTIS_IFMA TVector Or(TVector a, TVector b) { return _mm256_or_si256(a, b); }
  XELVANTIS_IFMA TVector And(TVector a, TVector b) { return _mm256_and_si256(a, b); }
};

#undef XELVANTIS_IFMA

}  // namespace

// The header's extern declaration gives this constant external linkage, which const alone would
// not.
const TDigitKernels kIfmaDigitKernels = kDigitKernelsOf<TIfmaLanes>;

}  // namespace xelvantis::montgomery
#endif
