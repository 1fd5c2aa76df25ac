/*
 * Checks big-integer arithmetic against independent answers: cases printed by a Python script,
 * powers worked out by Barrett's reduction, and small values with known results. The script's
 * lines are replayed through a table that maps each operation's name to a call. The power cases
 * are built once, on first use, and shared by the tests that compare paths: each describes a path,
 * runs powers through it and counts those that differ. One such test uses kernels with a planted
 * fault, to show that the comparison can fail. The tests after them cover conversions, refusals,
 * primality, random numbers and the signed digits of scalars.
 */
#include "security/core/bigint/big_integer.h"

#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>

#include "crypto/cpu.h"
#include "crypto/random/system_random.h"
#include "crypto/vectors.h"
#include "runtime/scope_exit.h"
#include "runtime/text/text.h"
#include "security/core/bigint/barrett.h"
#include "security/core/bigint/binary_polynomial.h"
#include "security/core/bigint/montgomery.h"
#include "security/core/bigint/scalar_lanes.h"
#include "security/core/bigint/wnaf.h"
#include "security/core/fails_with.h"
#include "support/process.h"
#include "support/raises.h"

namespace xelvantis {
namespace {

using ::testing::ElementsAre;
using TInt = const TBigInteger&;

// Takes a leading minus as well, which is how the script prints negative operands: -255 arrives as
// -FF.
TBigInteger Hex(std::string_view text) { return TBigInteger::CreateFromText(text, 16); }

// Sets one bit for each exponent, so Terms({4, 2, 0}) is 16 + 4 + 1 = 21, or x^4 + x^2 + 1 when
// read as a polynomial over GF(2).
TBigInteger Terms(std::initializer_list<size_t> exponents) {
  TBigInteger value;
  for (const size_t exponent : exponents) value.SetBit(exponent);
  return value;
}

// Prints "operation a b c result" lines. Limbs of all zeros or all ones find the rare carries.
constexpr char kOracle[] = R"(
import math, random
r = random.Random(1)
def number(limbs):
    pick = lambda: r.choice([0, 0, 1, 2**63, 2**64 - 1, 2**64 - 1, 2**32 - 1, r.getrandbits(64), r.getrandbits(64)])
    return sum(pick() << 64 * i for i in range(limbs))
def show(name, *values): print(name, *('%X' % v for v in values))
def clmul(a, b):
    p = 0
    for i in range(b.bit_length()): p ^= (b >> i & 1) * a << i
    return p
def clmod(a, p):
    while a.bit_length() >= p.bit_length(): a ^= p << a.bit_length() - p.bit_length()
    return a
for _ in range(3000):
    a, b = (number(r.randrange(7)) * r.choice([1, -1]) for _ in 'ab')
    x, y, n = abs(a), abs(b), r.randrange(200)
    for name, v in [('add', a + b), ('sub', a - b), ('mul', a * b), ('cmp', (a > b) - (a < b)), ('gcd', math.gcd(a, b))]:
        show(name, a, b, 0, v)
    for name, v in [('or', x | y), ('and', x & y), ('xor', x ^ y)]: show(name, x, y, 0, v)
    show('shl', x, n, 0, x << n)
    show('shr', x, n, 0, x >> n)
    if b:
        show('div', a, b, 0, x // y * (1 if a * b > 0 else -1))
        show('mod', a, b, 0, a % y)
        show('barrett', a, b, 0, a % y)
    if y > 1 and math.gcd(x, y) == 1: show('inverse', x, y, 0, pow(x, -1, y))
for limbs in [1, 2, 3, 4, 5, 6, 9, 16, 17, 24, 32, 48, 64] * 30:
    a, e, m = number(limbs + r.randrange(2)), number(r.randrange(6)), number(limbs)
    odd = m | 1 << 64 * limbs - 1 | 1
    for m in (odd, m + 2, -m - 3): show('pow', a, e, m, pow(a, e, abs(m)))
    wide = a << 128 * limbs | number(2 * limbs)
    show('secretpow', wide, e, odd, pow(wide, e, odd))
    if math.gcd(a, odd) == 1: show('publicinverse', a % odd, 0, odd, pow(a, -1, odd))
for terms in [(163, 7, 6, 3, 0), (64, 4, 3, 1, 0), (233, 74, 0), (239, 158, 0), (4, 1, 0), (127, 126, 0)] * 40:
    p = sum(1 << t for t in terms)
    a, b = number(r.randrange(6)), number(r.randrange(6))
    show('gfmul', a, b, p, clmod(clmul(a, b), p))
    show('gfsquare', a, 0, p, clmod(clmul(a, a), p))
    if clmod(b, p): show('gfdiv', clmul(a, b), b, p, clmod(a, p))
)";

// Results are compared as uppercase hexadecimal text, so a wrong sign or a stray leading zero
// fails along with a wrong value. The script seeds its generator with 1, so a failing case can be
// repeated.
TEST(BigInteger, AgreesWithPython) {
  // Shift counts are printed in hexadecimal like the other operands. The script draws them below
  // 200, so they fit an int and cross up to three limb boundaries.
  const auto bits = [](TInt n) { return static_cast<size_t>(n.IntValue()); };
  // All entries take three operands so that one line format serves them; the script prints 0 for
  // an operand that an operation ignores. Its sign rules are the ones to keep: division truncates
  // toward zero while a remainder is never negative, so -7 and 2 give -3 and 1.
  const std::map<std::string_view, std::function<TBigInteger(TInt, TInt, TInt)>> operations{
      {"add", [](TInt a, TInt b, TInt) { return a.Add(b); }},
      {"sub", [](TInt a, TInt b, TInt) { return a.Subtract(b); }},
      {"mul", [](TInt a, TInt b, TInt) { return a.Multiply(b); }},
      {"cmp", [](TInt a, TInt b, TInt) { return a.Greater(b) - a.Less(b); }},
      {"gcd", [](TInt a, TInt b, TInt) { return a.Gcd(b); }},
      {"or", [](TInt a, TInt b, TInt) { return a.Or(b); }},
      {"and", [](TInt a, TInt b, TInt) { return a.And(b); }},
      {"xor", [](TInt a, TInt b, TInt) { return a.Xor(b); }},
      {"shl", [&](TInt a, TInt b, TInt) { return a.ShiftLeft(bits(b)); }},
      {"shr", [&](TInt a, TInt b, TInt) { return a.ShiftRight(bits(b)); }},
      {"div", [](TInt a, TInt b, TInt) { return a.Divide(b); }},
      {"mod", [](TInt a, TInt b, TInt) { return a.Mod(b); }},
      {"barrett", [](TInt a, TInt b, TInt) { return TBarrettModulus(b).BarrettMod(a); }},
      {"inverse", [](TInt a, TInt b, TInt) { return a.ModInverse(b); }},
      {"pow", [](TInt a, TInt e, TInt m) { return a.ModPow(e, m); }},
      // On residues, a number of any length in and every bit of the exponent's limbs read.
      {"secretpow",
       [](TInt a, TInt e, TInt m) {
         const TMontgomeryModulus modulus(m);
         TLimbs residue(modulus.Size());
         // The script's base has up to 3 * limbs + 1 limbs for a modulus of `limbs` limbs, so the
         // import has to reduce it, not merely copy it.
         modulus.ImportLimbs(residue.data(), a.Limbs());
         // The power overwrites its own base. The bit count covers whole limbs, not just the bits
         // up to the highest one set, so the leading zeros of an exponent such as 5 are processed
         // too and must not change the result.
         modulus.SecretPower(residue.data(), residue.data(), e.Limbs(),
                             e.Limbs().size() * kLimbBits);
         return modulus.Export(residue.data());
       }},
      {"publicinverse",
       [](TInt a, TInt, TInt m) {
         const TMontgomeryModulus modulus(m);
         TLimbs residue(modulus.Size());
         // The value goes in as ordinary limbs, already reduced below the modulus by the script,
         // but the inverse comes out as a residue, which Export turns back into an ordinary
         // number.
         modulus.PublicInverse(residue.data(), a.Limbs());
         return modulus.Export(residue.data());
       }},
      {"gfmul", [](TInt a, TInt b, TInt p) { return a.GF2mMultiply(b, TBinaryPolynomial(p)); }},
      {"gfsquare", [](TInt a, TInt, TInt p) { return a.GF2mSquare(TBinaryPolynomial(p)); }},
      {"gfdiv", [](TInt a, TInt b, TInt p) { return a.GF2mDivide(b, TBinaryPolynomial(p)); }},
  };

  const std::string cases = test::RunCommand(test::Python(kOracle));
  // Guards against a script that stops early or no longer prints some operation, which would
  // otherwise pass unnoticed. Only names found in the table get in, so equal sizes at the end mean
  // equal sets.
  std::set<std::string> seen;
  test::ForEachVectorInText(
      cases, "the oracle's output", {{"operation", "a", "b", "c", "result"}, {}, ' '},
      [&](const test::TVector& vector) {
        const std::string& operation = vector.Text("operation");
        const auto found = operations.find(operation);
        // The fatal form returns from the lambda, so an unknown name is reported and end() is not
        // dereferenced below.
        ASSERT_NE(found, operations.end()) << "no such operation";
        const TBigInteger result =
            found->second(Hex(vector.Text("a")), Hex(vector.Text("b")), Hex(vector.Text("c")));
        EXPECT_EQ(result.ToStringRadix(16), vector.Text("result"));
        seen.insert(operation);
      });
  EXPECT_EQ(seen.size(), operations.size());
}

// A power and what Barrett's reduction gives.
struct TPowerCase {
  // Expected is an ordinary number below Modulus, not a residue in Montgomery form. Modulus is odd
  // and above 1. Base is already reduced in the Public and Secret groups, but not always in
  // OtherSizes.
  TBigInteger Modulus, Base, Exponent, Expected;
};

// The powers that take the 52-bit multiply-add where the processor has one: those modulo numbers
// of RSA-2048's width, and those modulo numbers of its primes', each alone and with the next one
// beside it. Then powers modulo numbers of other sizes, which only the 64-bit kernels take:
// RSA-3072's modulus and primes, and sizes of no kernel of their own.
struct TPowerCases {
  // The order of Secret matters: each case is also run beside the one that follows it, and the
  // last beside the first.
  std::vector<TPowerCase> Public, Secret, OtherSizes;
};

// Builds the cases on the first call and returns the same object afterwards, so the paths are all
// measured on the same numbers.
const TPowerCases& PowerCases() {
  static const TPowerCases cases = [] {
    // The seed is fixed and the standard defines this generator's sequence, so a reported mismatch
    // can be repeated. An extra draw anywhere changes all the numbers drawn after it.
    std::mt19937_64 generator(47);
    const auto random = [&](size_t size) {
      TLimbs limbs(size);
      for (TLimb& limb : limbs) limb = generator();
      return limbs;
    };
    const TLimb ones = std::numeric_limits<TLimb>::max();
    // Odd moduli of `size` limbs: the extremes, then random ones, some with the top bits set.
    const auto moduli_of = [&](size_t size, int count) {
      const size_t bits = size * kLimbBits;
      std::vector<TBigInteger> moduli{
          TBigInteger(TLimbs(size, ones)),  // Every digit at its largest.
          TBigInteger(1).ShiftLeft(bits).Subtract(3),
          TBigInteger(1).ShiftLeft(bits - 1).Add(1),   // Only the top bit and 1.
          TBigInteger(1).ShiftLeft(bits - 64).Add(1),  // The shortest of `size` limbs.
      };
      for (int i = 0; i < count; ++i) {
        TLimbs limbs = random(size);
        if (i % 3 == 0) limbs.back() |= TLimb{0xC000'0000'0000'0000};
        // Shortens every third modulus by i bits: with 60 of them the shifts run 1, 4, 7 up to 58,
        // which leaves only 6 bits in the top limb.
        if (i % 3 == 1) limbs.back() >>= i % 64;
        // A shift can leave nothing in the top limb. The number would then have fewer than `size`
        // limbs and no longer test the width asked for.
        if (limbs.back() == 0) limbs.back() = 1;
        // Montgomery's reduction needs an inverse of the modulus modulo a power of two, which only
        // an odd number has.
        limbs[0] |= 1;
        moduli.emplace_back(std::move(limbs));
      }
      return moduli;
    };
    const auto power = [](const TBigInteger& m, const TBigInteger& base,
                          const TBigInteger& exponent) {
      // A zero exponent is answered here without asking Barrett's reduction: the power is 1, for
      // base 0 too, and needs no reducing since the moduli are above 1.
      return TPowerCase{
          m, base, exponent,
          exponent.IsZero() ? TBigInteger(1) : TBarrettModulus(m).ModPow(base, exponent)};
    };
    TPowerCases made;
    // 32 limbs are 2048 bits. The 4 + 20 moduli, 4 bases and 5 exponents make 480 cases.
    for (const TBigInteger& m : moduli_of(32, 20)) {
      // M - 1 stands for -1, so its powers are 1 or M - 1 as the exponent is even or odd, while
      // the intermediate values stay at the edge of the range.
      for (const TBigInteger& base :
           {TBigInteger(0), TBigInteger(1), m.Subtract(1), TBigInteger(random(32)).Mod(m)}) {
        for (const TBigInteger& exponent : {TBigInteger(0), TBigInteger(1), TBigInteger(3),
                                            TBigInteger(65537), TBigInteger(random(32))}) {
          made.Public.push_back(power(m, base, exponent));
        }
      }
    }
    // 16 limbs are 1024 bits. The 4 + 60 moduli, 4 bases and 5 exponents make 1280 cases, 20 in a
    // row for each modulus.
    for (const TBigInteger& m : moduli_of(16, 60)) {
      const TBigInteger random_base = TBigInteger(random(16)).Mod(m);
      for (const TBigInteger& base : {TBigInteger(0), TBigInteger(1), m.Subtract(1), random_base}) {
        // The all-ones exponent has no zero bit to pass over. The exponent of three limbs, like 0
        // and 1, is shorter than the 1024 bits that the comparison asks for, so its upper part has
        // to count as zeros.
        for (const TBigInteger& exponent :
             {TBigInteger(0), TBigInteger(1), TBigInteger(TLimbs(16, ones)),
              TBigInteger(random(16)), TBigInteger(random(3))}) {
          made.Secret.push_back(power(m, base, exponent));
        }
      }
    }
    // Sizes, how many random moduli of each, and the exponents' random limbs.
    struct TSizes {
      size_t Size;
      int Count;
      size_t ExponentSize;
    };
    // A count of 0 leaves just the four extremes, as for the 48 limbs of a 3072-bit modulus. In
    // all there are 31 moduli, each with 8 bases and 5 exponents: 1240 cases.
    for (const auto& [size, count, exponent_size] :
         {TSizes{24, 2, 4}, {48, 0, 2}, {2, 3, 2}, {3, 3, 3}, {17, 3, 4}}) {
      for (const TBigInteger& m : moduli_of(size, count)) {
        // ModPow takes any base: M itself, one of as many limbs above M, a longer one and a
        // negative one as well.
        for (const TBigInteger& base :
             {TBigInteger(0), TBigInteger(1), m.Subtract(1), TBigInteger(random(size)).Mod(m), m,
              TBigInteger(TLimbs(size, ones)), m.Multiply(m).Add(2), m.Add(2).Negate()}) {
          // The bases outside the range have simple residues: M gives 0, M * M + 2 gives 2 and -(M
          // + 2) gives M - 2.
          for (const TBigInteger& exponent :
               {TBigInteger(0), TBigInteger(1), TBigInteger(3), TBigInteger(65537),
                TBigInteger(random(exponent_size))}) {
            made.OtherSizes.push_back(power(m, base, exponent));
          }
        }
      }
    }
    return made;
  }();
  return cases;
}

// The public class on the path that it chooses, with the processor's paths allowed or not, or the
// powers in 52-bit digits through the given kernels.
struct TPowerPath {
  std::string Name;
  // When false, the processor's features are switched off for the length of one comparison.
  bool ProcessorFeatures = true;
  // Null leaves the choice to TMontgomeryModulus. Otherwise the powers go straight to these
  // kernels, and the ModPow cases, which have no way to take them, are skipped.
  const montgomery::TDigitKernels* Kernels = nullptr;
};

// How many of the powers by a path differ from Barrett's, of how many, and the first of them.
struct TComparison {
  size_t Mismatches = 0, Count = 0;
  std::string First;
};

// Counts mismatches instead of asserting, since one caller expects most powers to be wrong.
// Without kernels it makes 480 public comparisons, 3 * 1280 secret ones and 480 + 1240 through
// ModPow, 6040 in all; with kernels the ModPow part drops out and 4320 remain.
TComparison CompareWithBarretts(const TPowerPath& path) {
  using montgomery::TDigitPowers;
  using TTask = TMontgomeryModulus::TPowerTask;
  // Set before any modulus is constructed below, so that a choice of path made in the constructor
  // and one made during the power both follow it.
  AllowCpuFeatures(path.ProcessorFeatures);
  // Runs on every way out, so that the portable setting does not leak into later tests. It
  // switches the features on rather than bringing back an earlier setting.
  const TScopeExit restore([] { AllowCpuFeatures(true); });
  // Works in place: `residue` holds the base on entry and the power on return, both in Montgomery
  // form.
  const auto public_power = [&](const TMontgomeryModulus& m, TLimb* residue, TInt exponent) {
    if (path.Kernels != nullptr) {
      return TDigitPowers::PublicPower(*path.Kernels, m, residue, residue, exponent);
    }
    m.PublicPower(residue, residue, exponent);
  };
  // Modulo `m`, and where `n` is given, modulo `n` beside it.
  const auto secret_powers = [&](const TMontgomeryModulus& m, const TTask& task,
                                 const TMontgomeryModulus* n, const TTask* other) {
    if (path.Kernels == nullptr) {
      if (n == nullptr) return m.SecretPower(task.Result, task.Base, task.Exponent, task.Bits);
      return TMontgomeryModulus::SecretPowers(m, task, *n, *other);
    }
    // The template argument is the number of powers computed side by side, so one and two are
    // separate instantiations and both need testing.
    if (n == nullptr) return TDigitPowers::SecretPowers<1>(*path.Kernels, {&m}, {task});
    TDigitPowers::SecretPowers<2>(*path.Kernels, {&m, n}, {task, *other});
  };

  TComparison comparison;
  const auto compare = [&](const TMontgomeryModulus& m, const TLimbs& residue,
                           const TPowerCase& c) {
    ++comparison.Count;
    // Residues are exported first, because Expected is an ordinary number.
    if (m.Export(residue.data()) == c.Expected) return;
    // The old count is tested, so only the first mismatch is described, though all are counted.
    if (comparison.Mismatches++ == 0) {
      comparison.First = c.Base.ToStringRadix(16) + " ^ " + c.Exponent.ToStringRadix(16) + " mod " +
                         c.Modulus.ToStringRadix(16);
    }
  };
  const TPowerCases& cases = PowerCases();
  for (const TPowerCase& c : cases.Public) {
    const TMontgomeryModulus m(c.Modulus);
    TLimbs residue(m.Size());
    m.Import(residue.data(), c.Base);
    public_power(m, residue.data(), c.Exponent);
    compare(m, residue, c);
  }
  for (size_t index = 0; index < cases.Secret.size(); ++index) {
    const TPowerCase& c = cases.Secret[index];
    // Since each modulus has 20 cases in a row, 19 of 20 pairs share a modulus and differ in base
    // or exponent, and every twentieth joins two moduli. The remainder wraps the last case around
    // to the first.
    const TPowerCase& d = cases.Secret[(index + 1) % cases.Secret.size()];
    const TMontgomeryModulus m(c.Modulus), n(d.Modulus);
    TLimbs residue(m.Size()), other(n.Size());
    // 1024 is the width of the modulus, whatever the exponent's length: for an exponent of 3
    // limbs, the 13 limbs above it are to be read as zeros. Result and Base are the same buffer.
    const TTask task{residue.data(), residue.data(), c.Exponent.Limbs(), 1024};
    const TTask other_task{other.data(), other.data(), d.Exponent.Limbs(), 1024};
    m.Import(residue.data(), c.Base);
    secret_powers(m, task, nullptr, nullptr);
    compare(m, residue, c);

    // The run on its own has written the power over the base, so the base must be imported again
    // before the run in pairs.
    m.Import(residue.data(), c.Base);
    n.Import(other.data(), d.Base);
    secret_powers(m, task, &n, &other_task);
    compare(m, residue, c);
    compare(n, other, d);
  }
  // ModPow, which ends on a product by the base in plain limbs, on every size.
  if (path.Kernels == nullptr) {
    for (const auto* group : {&cases.Public, &cases.OtherSizes}) {
      for (const TPowerCase& c : *group) {
        const TMontgomeryModulus m(c.Modulus);
        TLimbs residue(m.Size());
        // ModPow returns an ordinary number. It is imported only because `compare` takes a residue
        // and exports it again.
        m.Import(residue.data(), m.ModPow(c.Base, c.Exponent));
        compare(m, residue, c);
      }
    }
  }
  // Printed when everything agrees too, so that the log tells which path this processor really
  // took.
  std::printf("%s: %zu of %zu powers differ from Barrett's\n", path.Name.c_str(),
              comparison.Mismatches, comparison.Count);
  return comparison;
}

void ExpectAgreement(const TPowerPath& path) {
  const TComparison comparison = CompareWithBarretts(path);
  EXPECT_EQ(comparison.Mismatches, 0U) << "first " << comparison.First;
}

// The primes of RSA-2048 and its modulus are powered with the processor's 52-bit multiply-add
// where it has one, and every size with the wide multiply where it has that. Each path must give
// the power that Barrett's reduction gives.
TEST(BigInteger, PowersAgreeWithBarrettsOnTheProcessorsPath) {
  // These queries only choose the words of the printed name. The class makes its own choice of
  // path.
  const std::string kernels = UseCpuFeature(cfWideMultiply) ? "the wide multiply (mulx, adcx, adox)"
                                                            : "the portable 64-bit kernels";
  ExpectAgreement({UseCpuFeature(cfMultiplyAdd52)
                       ? "the processor's path: IFMA by the processor, and " + kernels
                       : "the processor's path: " + kernels + ", as it has no IFMA"});
}

TEST(BigInteger, PowersAgreeWithBarrettsOnThePortablePath) {
  ExpectAgreement({.Name = "the portable path", .ProcessorFeatures = false});
}

// The kernels of the 52-bit multiply-add as the processor runs them, on a stand-in for its
// instructions, which every processor runs.
TEST(BigInteger, PowersAgreeWithBarrettsThroughTheIfmaKernelsOnAStandIn) {
  ExpectAgreement({.Name = "IFMA by the stand-in", .Kernels = &test::kScalarDigitKernels});
}

// The comparison finds a fault in them: with one carry lost, most powers differ.
TEST(BigInteger, BarrettsTellTheIfmaKernelsOnAStandInMissingACarry) {
  const TComparison comparison =
      CompareWithBarretts({.Name = "IFMA by the stand-in missing a carry",
                           .Kernels = &test::kScalarDigitKernelsMissingACarry});
  // At least 2161 of the 4320 powers must be wrong. Not all of them can be required to be, since a
  // product with zero, for one, has no carry to lose.
  EXPECT_GT(comparison.Mismatches, comparison.Count / 2);
}

// Barrett's method estimates the quotient and then corrects it, so the values to try are those
// that strain the estimate: numbers up to 2^(2 * bits) - 1, with moduli near both ends of their
// limb count. For one limb these are 12346 and 2^64 - 54321.
TEST(BigInteger, ReducesTheLargestValuesThatBarrettTakes) {
  for (size_t limbs = 1; limbs <= 4; ++limbs) {
    const size_t bits = limbs * kLimbBits;
    const TBigInteger one_on_top = TBigInteger(1).ShiftLeft(bits - kLimbBits).AddInt(12345);
    const TBigInteger ones_on_top = TBigInteger(1).ShiftLeft(bits).SubtractInt(54321);
    for (const TBigInteger& modulus : {one_on_top, ones_on_top}) {
      const TBarrettModulus barrett(modulus);
      const TBigInteger top = TBigInteger(1).ShiftLeft(2 * bits);
      // The last two sit at the edges of a remainder: M * M - 1 must leave M - 1, the largest
      // there is, and M itself must leave 0.
      for (const TBigInteger& x : {top.SubtractInt(1), top.SubtractInt(2), top.ShiftRight(1),
                                   modulus.Multiply(modulus).SubtractInt(1), modulus}) {
        ASSERT_EQ(barrett.BarrettMod(x), x.Mod(modulus)) << x.ToStringRadix(16);
      }
    }
  }
}

TEST(BigInteger, ReadsAndWritesText) {
  EXPECT_EQ(Hex("ff"), 255);
  // White space around the number and zeros in front of its digits are accepted.
  EXPECT_EQ(TBigInteger::CreateFromText(" -00123\n", 10), -123);
  EXPECT_EQ(TBigInteger(35).ToStringRadix(36), "Z");
  // The result needs a second limb and has to keep its sign through the shift.
  EXPECT_EQ(TBigInteger(-1).ShiftLeft(64).ToString(), "-18446744073709551616");

  // A digit outside the radix, a space inside, a plus sign, a second minus and blank text must
  // each fail, rather than give the number read so far.
  for (const char* text : {"12A", "1 2", "+1", "--1", " "}) {
    EXPECT_FAILS_WITH(TBigInteger::CreateFromText(text, 10), seInvalidInputArgs) << text;
  }
  // Zero has no negative form, and a minus in front of it gets an error code of its own.
  EXPECT_FAILS_WITH(Hex("-0"), seNegativeUnderflow);
  // Ten digits and 26 letters allow radix 36 at most.
  EXPECT_FAILS_WITH(TBigInteger(1).ToStringRadix(37), seInvalidBigIntegerRadix);
}

TEST(BigInteger, ReadsAndWritesBytesAndWords) {
  const TBytes bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const TBigInteger value = TBigInteger::CreateFromBytes(bytes);
  EXPECT_EQ(value.GetBytesPadded(10), bytes);
  // The shortest form drops the leading zero byte, leaving nine of the ten. Only GetBytesPadded
  // brings it back.
  EXPECT_EQ(ToHex(value.GetBytes()), "010203040506070809");
  // Words come out lowest first, but CreateFromWords below takes them highest first, so passing
  // the output of one to the other would reverse the number.
  EXPECT_THAT(value.GetWords(), ElementsAre(0x06070809, 0x02030405, 1));
  EXPECT_EQ(TBigInteger::CreateFromWords(std::vector<uint32_t>{1, 0x02030405, 0x06070809}), value);
  EXPECT_EQ(TBigInteger::CreateFromBytesRange(bytes, 2, 2), 0x0203);
  // Zero is written as one zero byte, not as none, which is also why padding it to 0 bytes fails
  // further down.
  EXPECT_THAT(TBigInteger().GetBytes(), ElementsAre(0));

  TBytes buffer(4);
  // Returns the number of bytes written, 2, and puts the lowest byte at offset 1. The bytes around
  // them stay as they were.
  EXPECT_EQ(TBigInteger::WriteBytesLE(0x1234, buffer, 1), 2);
  EXPECT_THAT(buffer, ElementsAre(0, 0x34, 0x12, 0));
  // The zero at the end, the high one in little-endian order, is dropped before reversing, while
  // the low one is kept: 00 34 12 00 becomes 12 34 00.
  EXPECT_THAT(TBigInteger::ReverseBytes(buffer), ElementsAre(0x12, 0x34, 0));

  EXPECT_FAILS_WITH(value.GetBytesPadded(8), seInvalidInputArgs);
  EXPECT_FAILS_WITH(TBigInteger().GetBytesPadded(0), seInvalidInputArgs);
  EXPECT_FAILS_WITH(value.Negate().GetBytes(), seNegativeUnderflow);
  // The sum 2 + SIZE_MAX wraps around to 1, so a bounds check that merely adds offset and length
  // would accept this range.
  EXPECT_FAILS_WITH(TBigInteger::CreateFromBytesRange(bytes, 2, SIZE_MAX), seInvalidInputArgs);
  // Two bytes from offset 3 would end one past the buffer of four.
  EXPECT_FAILS_WITH(TBigInteger::WriteBytesLE(0x1234, buffer, 3), seInvalidInputArgs);
}

TEST(BigInteger, KeepsTheSignOfMachineIntegers) {
  // The magnitude of the smallest value, 2^63, does not fit int64_t, so it cannot be had by
  // negating in the signed type.
  for (const int64_t value : {0L, -1L, 1L << 40, std::numeric_limits<int64_t>::min()}) {
    EXPECT_EQ(TBigInteger(value).LongValue(), value);
  }
  // With the flag set, the same 64 bits are read as unsigned, and -1 becomes 2^64 - 1.
  EXPECT_EQ(TBigInteger::CreateFromInt64Ex(-1, true), Hex("FFFFFFFFFFFFFFFF"));
}

TEST(BigInteger, ComputesAndComparesWithMachineIntegers) {
  // -7 * -3 = 21, then 21 + 4 - 2 = 23.
  TBigInteger value = TBigInteger::CreateFromInt64(-7).MultiplyInt(-3).AddInt(4).SubtractInt(2);
  const TBigInteger copy = TBigInteger::CreateCopy(value);
  // Shifts in place, from 23 to 11. The copy must keep 23, which the next line checks.
  value.ShiftRightOne();
  EXPECT_EQ(TBigInteger::Max(value, copy), 23);
  EXPECT_TRUE(value.Equal(11) && value.NotEqual(-11) && value.GreaterOrEqual(11) &&
              value.LessOrEqual(11) && !value.IsZeroOrNegative());
  value.SetZero();
  EXPECT_TRUE(value.IsZeroOrNegative() && copy.Negate().IsZeroOrNegative());
}

TEST(BigInteger, RefusesWhatHasNoResult) {
  const TBigInteger seven = 7;
  EXPECT_FAILS_WITH(seven.Divide(0), seInvalidInputArgs);
  EXPECT_FAILS_WITH(seven.ModInt(0), seInvalidInputArgs);
  EXPECT_FAILS_WITH(seven.ModInverse(0), seInvalidInputArgs);
  EXPECT_FAILS_WITH(seven.ModPow(2, 0), seInvalidInputArgs);
  EXPECT_FAILS_WITH(seven.ModPow(-1, 5), seNotPositiveExponents);
  const TMontgomeryModulus nine(9);
  // All four share the factor 3 with 9, so none has an inverse.
  for (const int value : {0, 3, 6, 9}) {
    EXPECT_FAILS_WITH(TBigInteger(value).ModInverse(9), seValueHasNoInverse) << value;
    TLimb residue = 0;
    // Takes the value reduced, so 9 goes in as 0.
    EXPECT_FAILS_WITH(nine.PublicInverse(&residue, TBigInteger(value % 9).Limbs()),
                      seValueHasNoInverse)
        << value;
  }
  EXPECT_EQ(seven.ModPow(10, 1), 0);
  EXPECT_EQ(seven.ModPow(0, 1), 1);

  // Two terms are refused. The three terms below are accepted even though they can be factored:
  // x^4 + x^2 + 1 is the square of x^2 + x + 1 over GF(2).
  EXPECT_FAILS_WITH(TBinaryPolynomial(Terms({3, 0})), seInvalidInputArgs);
  const TBinaryPolynomial reducible(Terms({4, 2, 0}));
  EXPECT_THAT(reducible.GetPolyExponents(), ElementsAre(4, 2, 0));
  EXPECT_FAILS_WITH(TBigInteger().GF2mInverse(reducible), seInvalidInputArgs);
  // This is the repeated factor of the polynomial, so it has no inverse although it is not zero.
  EXPECT_FAILS_WITH(Terms({2, 1, 0}).GF2mInverse(reducible), seInvalidInputArgs);
}

TEST(BigInteger, NamesItsFailures) {
  const std::pair<TScErrorCode, const char*> texts[] = {
      {seInvalidInputArgs, "Invalid input arguments"},
      {seNegativeUnderflow, "Value negative underflow"},
      {sePositiveOverflow, "Value positive overflow"},
      {seInvalidBigIntegerRadix, "Radix must be in following range: [2..36]"},
      {seNotPositiveExponents, "Only positive exponent is allowed"},
      {sewNAFError, "Error on Non-Adjacent Form comptuting"},
      {seValueHasNoInverse, "The BigInteger value has no inverse"},
  };
  // Messages are matched letter for letter, so a change of wording has to be made here too.
  for (const auto& [code, text] : texts) EXPECT_EQ(EScError(code).Message(), text) << code;
}

TEST(Primes, AreToldFromComposites) {
  for (int n = 0; n < 2100; ++n) {
    bool prime = n > 1;
    // Trial division is the reference. It makes 0, 1, 2 and the even numbers part of the check,
    // which a Rabin-Miller round does not settle by itself.
    for (int d = 2; d * d <= n; ++d) prime = prime && n % d != 0;
    ASSERT_EQ(TBigInteger(n).RabinMillerTest(20), prime) << n;
    // The sign is ignored: -7 counts as prime.
    ASSERT_EQ(TBigInteger(-n).IsProbablePrime(20), prime) << n;
  }
  // 2^521 - 1 is a Mersenne prime.
  EXPECT_TRUE(Terms({521}).Subtract(1).IsProbablePrime(5));
  // The square of a prime must be refused even when a certainty of 0 is asked for.
  EXPECT_FALSE(TBigInteger(1999 * 1999).IsProbablePrime(0));
  // A strong pseudoprime to every base up to 31, with no small factor.
  EXPECT_FALSE(TBigInteger(3825123056546413051).IsProbablePrime(30));
}

TEST(RandomNumbers, HaveTheLengthOrTheRangeAskedFor) {
  std::set<int64_t> drawn;
  for (int i = 0; i < 300; ++i) {
    TBigInteger value;
    value.GenRandomBits(32, &RandomSource());
    // The two top bits are both set. The product of two such numbers is at least 9/16 of its full
    // range, so it never comes out a bit short.
    ASSERT_EQ(value.ShiftRight(30), 3);
    value.GenRandomBits(65, &RandomSource());
    // 65 bits need a second limb holding a single bit.
    ASSERT_EQ(value.BitCount(), 65);
    // Both ends belong to the range. If the five values are equally likely, 300 draws miss one of
    // them with a chance below 10^-28.
    drawn.insert(TBigInteger::GenRandomInRange(3, 7, RandomSource()).LongValue());
  }
  EXPECT_THAT(drawn, ElementsAre(3, 4, 5, 6, 7));

  const TBigInteger prime = TBigInteger::GenPseudoPrime(200, 20, &RandomSource());
  EXPECT_EQ(prime.BitCount(), 200);
  // Fermat's little theorem: 2^(p - 1) leaves 1 modulo an odd prime p.
  EXPECT_EQ(TBigInteger(2).ModPow(prime.Subtract(1), prime), 1);
  EXPECT_RAISES(TBigInteger().GenRandomBits(8, nullptr), Exception, "Internal Error");
}

TEST(Wnaf, AddsUpToTheScalar) {
  // Digits come lowest first: 15 + 1 * 2^4 = 31. Rounding to the nearest multiple of 32 would give
  // -1 + 2^5, which is one digit longer.
  EXPECT_THAT(ComputeWNAF(31), ElementsAre(15, 0, 0, 0, 1));
  EXPECT_THAT(ComputeWNAF(0), ElementsAre());
  for (int scalar = 0; scalar < 5000; ++scalar) {
    int sum = 0;
    int weight = 1;
    for (const int digit : ComputeWNAF(scalar)) {
      // A digit is zero or odd with a magnitude of at most 15, so a table of the odd multiples 1
      // to 15 and their negatives is enough to use it.
      ASSERT_TRUE(digit == 0 || (digit % 2 != 0 && std::abs(digit) < 16)) << scalar;
      // exchange hands back the current power of two and doubles the weight for the next digit.
      sum += digit * std::exchange(weight, 2 * weight);
    }
    ASSERT_EQ(sum, scalar);
  }
}

}  // namespace
}  // namespace xelvantis
