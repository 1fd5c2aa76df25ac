/*
 * Wraps the object interface of a client library for statement metadata, plans and wide numbers.
 * The methods that call interface functions taking a status create a TOOStatus, pass it to the
 * library and check it before using the result, which turns a reported failure into an exception.
 * Number conversions first fetch a converter from the utility interface, whose table version is
 * tested, and pass values through an aligned copy. A missing function or object raises the same
 * error as an unlinked entry point.
 */
#include "binding/client/library/oo_api.h"

#include <array>

#include "binding/client/exchange/client_text.h"
#include "binding/client/exchange/time_zones.h"
#include "binding/client/library/gds.h"
#include "runtime/text/bytes.h"

namespace xelvantis {
namespace {

using TNumberText = std::array<char, 64>;

// The interface expects its numbers aligned, which record buffers are not.
struct alignas(16) TAlignedNumber {
  // A kSqlDec16 value takes 8 bytes and the others 16. Size limits both copies, so no more than
  // the value itself is read from or written to a record buffer.
  explicit TAlignedNumber(int sql_type) : Size(sql_type == kSqlDec16 ? 8 : 16) {}
  TAlignedNumber(int sql_type, const void* value) : TAlignedNumber(sql_type) {
    std::memcpy(Bytes.data(), value, Size);
  }
  void CopyTo(void* value) const { std::memcpy(value, Bytes.data(), Size); }

  std::array<uint8_t, 16> Bytes{};
  size_t Size;
};

// Turns a null pointer from the library into an exception, so callers can work with a reference.
template <class Interface>
Interface& Existing(Interface* object) {
  if (!object) GDSFunctionNotLinked();
  return *object;
}

}  // namespace

// The status object belongs to this wrapper, and the destructor gives it back with dispose, also
// when Check throws.
TOOStatus::TOOStatus(const TGDS& gds, IMaster& master)
    : gds_(gds), status_(&Existing(master.Call().getStatus(&master))) {}

TOOStatus::~TOOStatus() { status_->Call().dispose(status_); }

bool TOOStatus::HasErrors() const {
  // Tests the error bit alone, so a state with other bits set does not make Check throw.
  return (status_->Call().getState(status_) & TStatusMethods::kStateErrors) != 0;
}

void TOOStatus::Check() const {
  if (HasErrors()) throw gds_.GetErrorText(GetErrors(), /*utf8=*/true);
}

TOOApi::TOOApi(const TGDS& gds, IMaster& master) : gds_(gds), master_(master) {
  // Level reads the linked entry through gds_, which the initializer list has set by now.
  if (Level() == 2) time_zone_utils_ = std::make_unique<TTimeZoneUtils>(*this);
}

TOOApi::~TOOApi() = default;

int TOOApi::Level() const { return gds_.fb_get_statement_interface.IsLinked() ? 2 : 1; }

IUtil& TOOApi::GetUtil(uintptr_t version) const {
  IUtil& util = Existing(master_.Call().getUtilInterface(&master_));
  // Tested before the caller touches a slot, because a table of a lower version does not contain
  // it. Asking a version 3 table for INT128, which needs 4, raises here.
  if (util.table->version < version) GDSFunctionNotLinked();
  return util;
}

ISC_STATUS TOOApi::GetStatementInterface(ISC_STATUS* status, TClientHandle* handle,
                                         TInterfaceRef<IStatement>& statement) const {
  IStatement* found = nullptr;
  const ISC_STATUS result = gds_.fb_get_statement_interface(status, &found, handle);
  // A failure leaves `statement` empty, whatever it held before. The code is returned, not thrown,
  // and the details stay in the caller's status vector.
  statement.reset(result == 0 ? found : nullptr);
  return result;
}

TInterfaceRef<IMessageMetadata> TOOApi::GetOutputMetadata(IStatement* statement) const {
  if (!statement) return nullptr;
  const TOOStatus status = GetStatus();
  // Handed to its owner before the check, so that an exception does not leave the reference
  // without one.
  TInterfaceRef<IMessageMetadata> metadata(
      statement->Call().getOutputMetadata(statement, status.Get()));
  status.Check();
  return metadata;
}

std::vector<TColumnNames> TOOApi::GetColumnNames(IMessageMetadata& metadata, bool utf8) const {
  const TOOStatus status = GetStatus();
  const TMessageMetadataMethods& methods = metadata.Call();
  const unsigned count = methods.getCount(&metadata, status.Get());
  status.Check();

  std::vector<TColumnNames> columns;
  columns.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    // Checks after each getter and before its text is read, so a failed call never has its result
    // converted. The names are fetched in the order of the TColumnNames members.
    const auto name = [&](TMessageMetadataMethods::NameGetter getter) {
      const char* text = getter(&metadata, status.Get(), i);
      status.Check();
      return ClientTextToString(text, utf8);
    };
    columns.push_back({name(methods.getField), name(methods.getRelation), name(methods.getOwner),
                       name(methods.getAlias)});
  }
  return columns;
}

std::string TOOApi::GetPlan(IStatement& statement, bool detailed, bool utf8) const {
  const TOOStatus status = GetStatus();
  const char* plan = statement.Call().getPlan(&statement, status.Get(), detailed);
  status.Check();
  return ClientTextToString(plan, utf8);
}

IDecFloat& TOOApi::GetDecFloat(int sql_type, const TOOStatus& status) const {
  // Stops other types before the choice below, which would treat anything but kSqlDec16 as
  // kSqlDec34.
  Require(sql_type == kSqlDec16 || sql_type == kSqlDec34, "Not a DECFLOAT type");
  IUtil& util = GetUtil(TUtilMethods::kDecFloatVersion);
  const auto getter = sql_type == kSqlDec16 ? util.Call().getDecFloat16 : util.Call().getDecFloat34;
  IDecFloat* numbers = getter(&util, status.Get());
  status.Check();
  return Existing(numbers);
}

IInt128& TOOApi::GetInt128(const TOOStatus& status) const {
  IUtil& util = GetUtil(TUtilMethods::kInt128Version);
  IInt128* numbers = util.Call().getInt128(&util, status.Get());
  status.Check();
  return Existing(numbers);
}

std::string TOOApi::DecFloatToString(const void* value, int sql_type) const {
  const TOOStatus status = GetStatus();
  IDecFloat& numbers = GetDecFloat(sql_type, status);
  const TAlignedNumber number(sql_type, value);
  TNumberText text{};
  // Passes 63 as the size of the 64-byte buffer, so its last byte stays zero and ends the text.
  numbers.Call().toString(&numbers, status.Get(), &number.Bytes, text.size() - 1, text.data());
  status.Check();
  return text.data();
}

void TOOApi::StrToDecFloat(int sql_type, std::string_view text, void* value) const {
  const TOOStatus status = GetStatus();
  IDecFloat& numbers = GetDecFloat(sql_type, status);
  TAlignedNumber number(sql_type);
  // The temporary string supplies the terminating zero that a string_view may lack, and it lives
  // until the call has returned.
  numbers.Call().fromString(&numbers, status.Get(), std::string(text).c_str(), &number.Bytes);
  status.Check();
  // Comes after the check, so text that cannot be converted leaves the caller's value unchanged.
  number.CopyTo(value);
}

std::string TOOApi::Int128ToString(const void* value, int scale) const {
  const TOOStatus status = GetStatus();
  IInt128& numbers = GetInt128(status);
  const TAlignedNumber number(kSqlInt128, value);
  TNumberText text{};
  // The scale is passed separately because the 16 bytes hold just an integer: 12345 with scale -2
  // stands for 123.45.
  numbers.Call().toString(&numbers, status.Get(), &number.Bytes, scale, text.size() - 1,
                          text.data());
  status.Check();
  return text.data();
}

void TOOApi::StrToInt128(int scale, std::string_view text, void* value) const {
  const TOOStatus status = GetStatus();
  IInt128& numbers = GetInt128(status);
  TAlignedNumber number(kSqlInt128);
  numbers.Call().fromString(&numbers, status.Get(), scale, std::string(text).c_str(),
                            &number.Bytes);
  status.Check();
  number.CopyTo(value);
}

// Only INT128 needs the column's scale; a DECFLOAT carries its own exponent. Any other type ends
// in the Require of GetDecFloat.
std::string TOOApi::WideNumberToString(const void* value, const TSQLVARAccessor& entry) const {
  return entry.SqlType() == kSqlInt128 ? Int128ToString(value, entry.SqlScale())
                                       : DecFloatToString(value, entry.SqlType());
}

}  // namespace xelvantis
