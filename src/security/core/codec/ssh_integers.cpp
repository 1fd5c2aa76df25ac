/*
 * Frames each number as a four-byte big-endian length followed by its bytes.
 */
#include "security/core/codec/ssh_integers.h"

#include "crypto/byte_utils.h"
#include "security/core/codec/der.h"

namespace xelvantis {

void TSSH2DataStream::WriteMPInt(TByteView magnitude) {
  // The sign byte counts towards the length: 0x80 goes out as 00 00 00 02 00 80.
  const TBytes content = WithSignByte(magnitude);
  AppendBE<uint32_t>(bytes_, static_cast<uint32_t>(content.size()));
  Append(bytes_, content);
}

TBigInteger TSSH2DataReader::ReadBigInteger() {
  const uint32_t length = GetIntBE(TakeBytes(rest_, sizeof(uint32_t), seUnexpectedEOP).data());
  return TBigInteger::CreateFromBytes(TakeBytes(rest_, length, seUnexpectedEOP));
}

}  // namespace xelvantis
