#include "foundation/record/data/slot_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/numbers/number.h"

namespace xelvantis {
namespace {

// Writes `bytes`, then `zeros` zero bytes, and sets the prefix to `length`.
void Put(const TSlotWriter& slot, TByteView bytes, size_t zeros, size_t length) {
  uint8_t* target = slot.Value;
  void* old_buffer = nullptr;
  if (IsHeapType(slot.DataType)) {
    if (!slot.Heap.Empty()) old_buffer = Load<void*>(slot.Value);
    target = slot.Heap.NewBuf(static_cast<ptrdiff_t>(bytes.size() + zeros));
    Store(slot.Value, target);
  }
  CopyBytes(bytes, target);
  if (zeros != 0) std::memset(target + bytes.size(), 0, zeros);
  if (slot.Prefix != nullptr) Store(slot.Prefix, static_cast<uint16_t>(length));
  // Last, because the new value may have been read from it.
  slot.Heap.DisposeBuf(old_buffer);
}

}  // namespace

void TSlotWriter::PutText(std::string_view text, size_t limit) const {
  if (DataType == dtGuid) limit = std::min<size_t>(limit, kGuidTextLength);
  text = text.substr(0, limit);
  Put(*this, AsBytes(text), sizeof(char), text.size());
}

void TSlotWriter::PutText(std::u16string_view text, size_t limit) const {
  text = text.substr(0, limit);
  Put(*this, AsBytes(text), sizeof(char16_t), text.size());
}

void TSlotWriter::PutBytes(TByteView bytes) const { Put(*this, bytes, 0, bytes.size()); }

double RoundToScale(double value, int scale) {
  constexpr double kTooLargeToRound = 0x1p50;
  if (scale <= 0 || !std::isnormal(value) || std::abs(value) >= kTooLargeToRound) return value;
  const double power = Power10(scale);
  const double scaled = value * power;
  return scaled == std::trunc(scaled) ? value : std::round(scaled) / power;
}

}  // namespace xelvantis
