#pragma once

#include <array>

#include "runtime/text/bytes.h"

// GHASH (NIST SP 800-38D, section 6.4), by carry-less multiplication or by tables.
namespace xelvantis {

// The hash subkey H, prepared for both methods. An element of the field is its block read as one
// big-endian number, so the highest bit is the coefficient of x^0.
struct TGHashKey {
  using TElement = unsigned __int128;

  std::array<TElement, 16> NibbleMultiples;  // H times each polynomial of four bits.
  std::array<TElement, 8> Powers;            // H^8 down to H, each divided by x.
  std::array<TElement, 8> FoldedPowers;      // Each power's two halves added, in the low half.
};

using TGHashBlock = std::array<uint8_t, 16>;

void GHashExpandKey(const TGHashBlock& subkey, TGHashKey& key);

// The hash of `aad` and `data`, each padded with zeros to whole blocks, and of their lengths.
TGHashBlock GHash(const TGHashKey& key, TByteView aad, TByteView data);

// The same in steps: the running sum absorbs the AAD, then the data, each padded with zeros to
// whole blocks (or in whole blocks, but for the last piece), and then their lengths.
using TGHashSum = TGHashKey::TElement;
TGHashSum GHashAbsorb(const TGHashKey& key, TGHashSum sum, TByteView data);
TGHashBlock GHashFinish(const TGHashKey& key, TGHashSum sum, size_t aad_size, size_t data_size);

}  // namespace xelvantis
