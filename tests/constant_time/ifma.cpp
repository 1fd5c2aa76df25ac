// The powers in 52-bit digits, as RSA-2048 signing runs them on the processor's 52-bit
// multiply-add, through the very kernels of that path on their stand-in (IFMA by the stand-in):
// valgrind has no AVX-512, so the processor's instructions cannot run under it. The moduli, the
// bases and the exponents are secret, as a private key's primes, its blinded message and its
// exponents are.

#include <cstdio>
#include <cstring>

#include "crypto/constant_time.h"
#include "crypto/vectors.h"
#include "security/core/bigint/scalar_lanes.h"

namespace xelvantis::test {
namespace {

using montgomery::TDigitPowers;

// An odd number of `limbs` limbs with its top bit set, from the sample bytes of `seed`.
TLimbs OddNumber(size_t limbs, unsigned seed) {
  const TBytes bytes = SampleBytes(limbs * sizeof(TLimb), seed);
  TLimbs value(limbs);
  std::memcpy(value.data(), bytes.data(), bytes.size());
  value.front() |= 1;
  value.back() |= TLimb{1} << (kLimbBits - 1);
  return value;
}

// A secret residue modulo `modulus`, from the sample bytes of `seed`.
TLimbs SecretResidue(const TMontgomeryModulus& modulus, unsigned seed) {
  TLimbs residue(modulus.Size());
  modulus.ImportLimbs(residue.data(), OddNumber(modulus.Size(), seed));
  MarkSecret(residue);
  return residue;
}

void SecretPowers() {
  const TMontgomeryModulus p(TBigInteger(OddNumber(montgomery::kSecretDigitLimbs, 1)));
  const TMontgomeryModulus q(TBigInteger(OddNumber(montgomery::kSecretDigitLimbs, 2)));
  p.MarkSecret();
  q.MarkSecret();
  TLimbs p_power = SecretResidue(p, 3), q_power = SecretResidue(q, 4);
  const TLimbs p_exponent = OddNumber(montgomery::kSecretDigitLimbs, 5);
  const TLimbs q_exponent = OddNumber(montgomery::kSecretDigitLimbs, 6);
  MarkSecret(p_exponent);
  MarkSecret(q_exponent);
  const size_t bits = montgomery::kSecretDigitLimbs * kLimbBits;
  const TMontgomeryModulus::TPowerTask p_task{p_power.data(), p_power.data(), p_exponent, bits};
  const TMontgomeryModulus::TPowerTask q_task{q_power.data(), q_power.data(), q_exponent, bits};
  TDigitPowers::SecretPowers<1>(kScalarDigitKernels, {&p}, {p_task});
  TDigitPowers::SecretPowers<2>(kScalarDigitKernels, {&p, &q}, {p_task, q_task});
  MarkPublic(p_power);
  MarkPublic(q_power);
}

// As a blinding factor is raised to the public exponent.
void PublicPowerOfASecret() {
  const TMontgomeryModulus n(TBigInteger(OddNumber(montgomery::kPublicDigitLimbs, 7)));
  TLimbs power = SecretResidue(n, 8);
  TDigitPowers::PublicPower(kScalarDigitKernels, n, power.data(), power.data(), 65537);
  MarkPublic(power);
}

}  // namespace
}  // namespace xelvantis::test

int main() {
  using namespace xelvantis::test;
  std::printf("IFMA by the stand-in; IFMA by the processor cannot run under valgrind\n");
  return CheckConstantTime({
      {"The primes' powers, IFMA by the stand-in", SecretPowers},
      {"A secret to a public power, IFMA by the stand-in", PublicPowerOfASecret},
  });
}
