/*
 * Keeps received bytes in one growing buffer: Append and EnsureSpace extend its end, and Compact
 * reclaims the consumed front.
 */
#include "security/tls/ssh/data_handler.h"

namespace xelvantis {

TByteSpan TDataPacket::EnsureSpace(size_t count) {
  if (Data.size() - WriteOffset < count) Data.resize(WriteOffset + count);
  return TByteSpan(Data).subspan(WriteOffset);
}

void TDataPacket::Append(TByteView bytes) {
  CopyBytes(bytes, EnsureSpace(bytes.size()).data());
  WriteOffset += bytes.size();
}

void TDataPacket::Compact() {
  constexpr size_t kSmall = 2048;
  const TByteView unread = Unread();
  // With nothing unread the offsets are still reset, since that moves no bytes.
  if (!unread.empty() && unread.size() <= kSmall && ReadOffset <= kSmall) return;
  if (ReadOffset != kHeadroom) CopyBytes(unread, Data.data() + kHeadroom);
  ReadOffset = kHeadroom;
  WriteOffset = kHeadroom + unread.size();
}

}  // namespace xelvantis
