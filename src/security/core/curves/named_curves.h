#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "security/core/algorithms/algorithms.h"

namespace xelvantis {

class TScCustomECCryptography;
struct TScECParameters;

// Stands for a curve class: makes one of its objects from a row.
using TScECCryptographyClass = std::unique_ptr<TScCustomECCryptography> (*)(const TScECParameters&);

// A named curve. The numbers are hexadecimal; for a binary field P is the reduction polynomial.
struct TScECParameters {
  TScECName Name;
  TScECCryptographyClass CryptographyClass;
  int Size;  // Of a coordinate, in bytes. N may need one more.
  std::string_view P, A, B, Gx, Gy, N;
  std::string_view OID;
  std::string_view SSHName;
};

// Every named curve, in the order of TScECName.
std::span<const TScECParameters> NamedCurves();

// Both raise seUnknownEllipticCurveId for a value outside the enumeration.
const TScECParameters& CurveParameters(TScECName name);
std::unique_ptr<TScCustomECCryptography> CreateCurve(TScECName name);

}  // namespace xelvantis
