#pragma once

#include "runtime/text/bytes.h"
#include "security/core/bigint/big_integer.h"

namespace xelvantis {

// Writes numbers in SSH's mpint form (RFC 4251, section 5).
class TSSH2DataStream {
 public:
  // `magnitude` is unsigned and big-endian.
  void WriteMPInt(TByteView magnitude);
  const TBytes& ToBytes() const { return bytes_; }

 private:
  TBytes bytes_;
};

// Reads numbers in SSH's mpint form from borrowed bytes.
class TSSH2DataReader {
 public:
  explicit TSSH2DataReader(TByteView data) : rest_(data) {}

  // Takes the bytes as unsigned. Reading past the end raises seUnexpectedEOP.
  TBigInteger ReadBigInteger();

 private:
  TByteView rest_;
};

}  // namespace xelvantis
