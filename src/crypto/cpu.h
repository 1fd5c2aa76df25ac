#pragma once

namespace xelvantis {

// Groups of processor instructions for which an algorithm has a faster path.
enum TCpuFeature {
  cfAes,            // AES rounds and carry-less multiplication
  cfSha,            // SHA-1 and SHA-256 rounds
  cfVector,         // 256-bit integer vectors, and rotations that keep their operand (BMI2)
  cfWideMultiply,   // mulx, and adcx and adox for two carry chains at once
  cfVectorAes,      // AES rounds and carry-less multiplication on 256-bit vectors (VAES)
  cfMultiplyAdd52,  // 52-bit multiply-add on 256-bit vectors (AVX-512 IFMA and VL)
};

// Whether the processor has `feature` and its use is allowed.
bool UseCpuFeature(TCpuFeature feature);

// False sends every algorithm down its portable path, so that both paths can be checked on one
// machine. Both give the same results, so it may change at any time.
void AllowCpuFeatures(bool allowed);

// False leaves out only the paths that need AVX-512 (cfMultiplyAdd52), so that a processor that
// has it can also be timed as one that has not. The two switches are independent of each other.
void AllowAvx512(bool allowed);

// False leaves out only the paths that need cfVectorAes, so that the 128-bit AES path can also be
// checked and timed on a processor that has it. Independent of the other switches.
void AllowVectorAes(bool allowed);

// False leaves out only the paths that need cfVector, so that a processor that has it can also be
// checked as one that has not. Independent of the other switches.
void AllowVector(bool allowed);

// Takes `feature` as present, for checks that run under a tool that hides it from the processor's
// identification but runs its instructions, as valgrind does with adcx and adox. Only for a
// processor known to have it, before other threads use the library.
void AssumeCpuFeature(TCpuFeature feature);

}  // namespace xelvantis
