// Reads the input as every kind of value that arrives as text.

#include "foundation/base/text/encoding.h"
#include "foundation/base/text/internet_date.h"
#include "foundation/timestamp/timestamp_text.h"
#include "runtime/errors/exception.h"
#include "runtime/numbers/decimal.h"
#include "runtime/numbers/number.h"
#include "runtime/text/guid.h"
#include "runtime/time/date_time_text.h"
#include "typemap/converter_manager.h"
#include "typemap/converters/value_forms.h"

namespace xelvantis {
namespace {

// Into every type of a fixed size and back; the last line of the text is the date format.
void ConvertBothWays(std::string_view text) {
  static const TConverterManager manager;
  // Without a line break this is npos, and the minimum below then takes the whole text as the
  // value. "12:30\nhh:nn" gives the value "12:30" and the format "hh:nn".
  const size_t line = text.rfind('\n');
  // Relies on the types from dtInt8 to dtBoolean standing next to each other in the enumeration.
  for (TDataType type = dtInt8; type <= dtBoolean; ++type) {
    const TOnDemandConverter& converter = *manager.GetOnDemandConverter(dtHeapString, type);
    const char* characters = text.data();
    TBytes value(TDataConverters::ImageSize(type));
    TConvertInfo info;
    // A dtHeapString source is the address of a pointer to the characters, not the characters
    // themselves.
    info.Source = &characters;
    info.SourceLen = static_cast<int32_t>(std::min(line, text.size()));
    info.Dest = value.data();
    info.DestLen = static_cast<int32_t>(text.size() % 70);
    info.DestScale = info.SourceScale = static_cast<int32_t>(text.size() % 9);
    info.IgnoreErrors = true;
    if (line != std::string_view::npos) info.Format = text.substr(line + 1);
    converter.GetDataConverter(info);

    // DestLen was set to 0 to 69 above and now limits the text. The extra byte leaves room for a
    // terminator even when it is 0.
    TBytes written(info.DestLen + 1);
    info.Source = value.data();
    info.Dest = written.data();
    manager.GetOnDemandConverter(type, dtString)->GetDataConverter(info);
  }
}

}  // namespace
}  // namespace xelvantis

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace xelvantis;
  const TByteView bytes(data, size);
  const std::string_view text = AsText(bytes);

  // Nothing here is caught, so these readers have to refuse bad text without throwing.
  ConvertBothWays(text);
  TryStrToGUID(text);
  TryStrToSQLTimeStampOffset(text);
  InternetStrToLocalDateTime(text);
  // The input serves as the format as well, and falls back to date 0 so that formatting runs even
  // when it is no date.
  FormatDateTime(text, TryStrToDateTime(text).value_or(0));
  if (const auto decimal = TryStrToBcd(text)) {
    // A decimal that was read has to print as text that reads back as an equal value.
    Require(BcdCompare(*decimal, StrToBcd(BcdToStr(*decimal))) == 0);
  }
  for (const int code_page : {65001, 1201, 932}) {
    const Encoding& encoding = Encoding::GetEncoding(code_page);
    Require(encoding.GetIncompleteTail(bytes) <= size);
    encoding.GetBytesOfWideString(encoding.GetWideStringOfBytes(bytes));
  }
  return 0;
}
