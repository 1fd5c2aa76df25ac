/*
 * Compares, appends and wipes runs of raw bytes for the rest of the runtime.
 */
#include "runtime/text/bytes.h"

#include <string.h>

namespace xelvantis {

void Append(TBytes& bytes, TByteView tail) { bytes.insert(bytes.end(), tail.begin(), tail.end()); }

void Wipe(void* address, size_t size) {
  if (size != 0) explicit_bzero(address, size);
}

bool SameBytes(TByteView a, TByteView b) { return AsText(a) == AsText(b); }

bool ConstantTimeEquals(TByteView a, TByteView b) {
  if (a.size() != b.size()) return false;
  volatile uint8_t difference = 0;
  // The loop gathers differing bits without stopping early, and volatile keeps the compiler from
  // adding a shortcut.
  for (size_t i = 0; i < a.size(); ++i) difference = difference | (a[i] ^ b[i]);
  return difference == 0;
}

int CompareBytes(TByteView a, TByteView b) {
  // Characters compare as unsigned here, so 0x80 sorts after 0x7F.
  const int order = AsText(a).compare(AsText(b));
  return (order > 0) - (order < 0);
}

}  // namespace xelvantis
