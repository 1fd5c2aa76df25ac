/*
 * Holds what the curve classes share: loading a 32-byte key, copying and comparing curve settings,
 * and sizing numbers for output.
 */
#include "security/core/curves/ec_cryptography.h"

#include <algorithm>

namespace xelvantis {

T32BytesField T32BytesField::CreateFromBytes(TByteView bytes) {
  if (bytes.size() < sizeof(T32Bytes)) throw EScError(seInvalidInputArgs);
  return {Load<T32Bytes>(bytes.data())};
}

void TScCustomECCryptography::Assign(const TScCustomECCryptography* source) {
  if (source == nullptr) return;
  // The class check throws before any field is written, so a failed assignment leaves the target
  // unchanged.
  IsNamedCurve = AssignmentSource(*this, *source).IsNamedCurve;
  CoordinateSize = source->CoordinateSize;
}

bool TScCustomECCryptography::Equals(const TScCustomECCryptography& other) const {
  // IsNamedCurve and SSHSignatureFormat do not affect equality.
  return typeid(*this) == typeid(other) && CoordinateSize == other.CoordinateSize;
}

TBytes TScCustomECCryptography::BigIntegerToBytes(const TBigInteger& value) const {
  // With CoordinateSize 32, a 33-byte value asks for width 33, not 32; the 1 keeps the width
  // positive while CoordinateSize is 0.
  return value.GetBytesPadded(std::max({value.ByteCount(), CoordinateSize, 1}));
}

}  // namespace xelvantis
