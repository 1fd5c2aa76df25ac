// Reads the input as every kind of value that arrives as text.

#include "foundation/base/encoding.h"
#include "foundation/base/internet_date.h"
#include "foundation/timestamp/timestamp_text.h"
#include "runtime/date_time_text.h"
#include "runtime/decimal.h"
#include "runtime/exception.h"
#include "runtime/guid.h"
#include "runtime/number.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace xelvantis;
  const TByteView bytes(data, size);
  const std::string_view text = AsText(bytes);

  TryStrToBool(text);
  TryStrToGUID(text);
  TryStrToSQLTimeStampOffset(text);
  InternetStrToLocalDateTime(text);
  FormatDateTime(text, TryStrToDateTime(text).value_or(0));
  if (const auto decimal = TryStrToBcd(text)) {
    Require(BcdCompare(*decimal, StrToBcd(BcdToStr(*decimal))) == 0);
  }
  for (const int code_page : {65001, 1201, 932}) {
    const Encoding& encoding = Encoding::GetEncoding(code_page);
    Require(encoding.GetIncompleteTail(bytes) <= size);
    encoding.GetBytesOfWideString(encoding.GetWideString(bytes));
  }
  return 0;
}
