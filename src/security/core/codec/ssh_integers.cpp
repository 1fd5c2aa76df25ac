#include "security/core/codec/ssh_integers.h"

#include "crypto/error.h"
#include "security/core/codec/der.h"

namespace xelvantis {

void TSSH2DataStream::WriteMPInt(TByteView magnitude) {
  const TBytes content = WithSignByte(magnitude);
  AppendBE<std::uint32_t>(bytes_, static_cast<std::uint32_t>(content.size()));
  Append(bytes_, content);
}

TBigInteger TSSH2DataReader::ReadBigInteger() {
  const auto length = LoadBE<std::uint32_t>(Take(sizeof(std::uint32_t)).data());
  return TBigInteger::CreateFromBytes(Take(length));
}

TByteView TSSH2DataReader::Take(std::size_t count) {
  if (count > rest_.size()) throw EScError(seUnexpectedEOP);
  const TByteView taken = rest_.first(count);
  rest_ = rest_.subspan(count);
  return taken;
}

}  // namespace xelvantis
