#pragma once

#include <cstddef>

#include "security/core/bigint/limbs.h"

#ifdef __x86_64__
namespace xelvantis::montgomery_wide {

// The Montgomery product of residues of `size` limbs by mulx and the two carry chains of adcx and
// adox: only for processors that have them (cfWideMultiply). Works in the 2 * size limbs of `work`,
// whose upper half ends as the low `size` limbs of (a * b + y * M) / R, for the y below R that
// makes it whole, and returns the limb above them; for a * b below R * M the whole is below 2M.
// b is a when kSquare. kSize is the size, or 0 for any. Takes no branch and no memory index from
// a, b or M.
template <size_t kSize, bool kSquare>
TLimb Product(TLimb* work, const TLimb* a, const TLimb* b, const TLimb* modulus,
              TLimb negated_inverse, size_t size);

}  // namespace xelvantis::montgomery_wide
#endif
