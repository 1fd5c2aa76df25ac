#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "binding/client/exchange/sqlda.h"
#include "binding/client/library/interfaces.h"

namespace xelvantis {

class TGDS;
class TTimeZoneUtils;

struct TInterfaceReleaser {
  template <class Interface>
  void operator()(Interface* object) const {
    object->Call().release(object);
  }
};

// Owns one reference to a counted object of the interface.
template <class Interface>
using TInterfaceRef = std::unique_ptr<Interface, TInterfaceReleaser>;

// The status object of one operation. Each has its own, so threads never see each other's errors.
class TOOStatus {
 public:
  TOOStatus(const TGDS& gds, IMaster& master);
  TOOStatus(const TOOStatus&) = delete;
  TOOStatus& operator=(const TOOStatus&) = delete;
  ~TOOStatus();

  IStatus* Get() const { return status_; }
  bool HasErrors() const;
  const ISC_STATUS* GetErrors() const { return status_->Call().getErrors(status_); }
  // Throws EXVCError when the last call has failed.
  void Check() const;

 private:
  const TGDS& gds_;
  IStatus* status_;
};

// What the binding needs of a Firebird client's object interface. An operation that fails throws
// EXVCError, and one that the client is too old for "GDS function is not linked".
class TOOApi {
 public:
  TOOApi(const TGDS& gds, IMaster& master);
  ~TOOApi();

  // 2 when a statement's interface can be had, else 1.
  int Level() const;
  // Null below level 2.
  TTimeZoneUtils* TimeZoneUtils() const { return time_zone_utils_.get(); }

  TOOStatus GetStatus() const { return {gds_, master_}; }
  // The utility interface, provided that it has the methods of `version`.
  IUtil& GetUtil(uintptr_t version = 0) const;

  // Answers the result of the client call; `statement` is null when that is not 0.
  ISC_STATUS GetStatementInterface(ISC_STATUS* status, TClientHandle* handle,
                                   TInterfaceRef<IStatement>& statement) const;
  // Null for a null statement.
  TInterfaceRef<IMessageMetadata> GetOutputMetadata(IStatement* statement) const;
  // The names of every column, which a descriptor area may have cut short.
  std::vector<TColumnNames> GetColumnNames(IMessageMetadata& metadata, bool utf8) const;
  std::string GetPlan(IStatement& statement, bool detailed, bool utf8) const;

  // `sql_type` is kSqlDec16, for a value of 8 bytes, or kSqlDec34, for one of 16.
  std::string DecFloatToString(const void* value, int sql_type) const;
  void StrToDecFloat(int sql_type, std::string_view text, void* value) const;
  // `scale` is a descriptor area's: zero or negative.
  std::string Int128ToString(const void* value, int scale) const;
  void StrToInt128(int scale, std::string_view text, void* value) const;

  // The text of a value of any of the three types above, as `entry` describes it.
  std::string WideNumberToString(const void* value, const TSQLVARAccessor& entry) const;

 private:
  IDecFloat& GetDecFloat(int sql_type, const TOOStatus& status) const;
  IInt128& GetInt128(const TOOStatus& status) const;

  const TGDS& gds_;
  IMaster& master_;
  std::unique_ptr<TTimeZoneUtils> time_zone_utils_;
};

}  // namespace xelvantis
