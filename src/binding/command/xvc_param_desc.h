#pragma once

#include <cstdint>
#include <vector>

#include "access/command/param_desc.h"
#include "binding/client/exchange/sqlda.h"
#include "binding/data_types.h"

namespace xelvantis {

class TGDSCommand;

// Where one value of a parameter lies while the client library reads or writes it.
struct TParamItem {
  // Room for `size` bytes. The memory is kept, so that executing again allocates nothing.
  uint8_t* AllocBuffer(size_t size) {
    if (Buffer.size() <= size) [[unlikely]]
      Grow(size);
    return Buffer.data();
  }
  // Off the way of the values after an item's first, which the caller takes inline.
  [[gnu::noinline]] void Grow(size_t size) { Buffer.resize(size + 1); }

  // As a new item, keeping a small buffer.
  void Renew() {
    constexpr size_t kKeptBuffer = 256;
    if (Buffer.capacity() > kKeptBuffer) TBytes().swap(Buffer);
    Indicator = kIndicatorNull;
  }

  TBytes Buffer;
  int16_t Indicator = kIndicatorNull;
};

// A parameter of a TGDSCommand.
class TXVCParamDesc : public TParamDesc {
 public:
  bool IsInput() const { return GetParamType() != pdOutput && GetParamType() != pdResult; }
  bool IsOutput() const { return GetParamType() != pdUnknown && GetParamType() != pdInput; }

  // The data type or else the sub-type, when that is a time-zone type; otherwise dtUnknown.
  TDataType GetTZKind() const {
    if (IsTimeZoneType(data_type_)) return data_type_;
    return IsTimeZoneType(GetSubDataType()) ? GetSubDataType() : dtUnknown;
  }
  bool IsGuid() const { return data_type_ == dtGuid || GetSubDataType() == dtGuid; }

  void SetValue(Variant value) override;
  bool GetItemNull(int index) const override;
  void SetItemNull(int index, bool value) override;
  bool IsSharedObjectDataType() const override {
    return data_type_ == dtArray || TParamDesc::IsSharedObjectDataType();
  }
  Ref<TSharedObject> CreateItemObject() const override;
  // Keeps the storage of one input item, which the next statement's first execution would make.
  void Renew() override;
  // An array's rows take the input items that held them while they were sent, but one.
  void Clear() override;

  // Takes the type, the size and, when it has none, the name that the server describes. Plain
  // values are kept.
  void Describe(const TSQLVARAccessor& entry, TGDSCommand& command);

  // The server's type, one of the xvc... codes; -1 until described.
  int DBType = -1;

  // One for each row of a block that is being sent, and one for the value that comes back.
  std::vector<TParamItem> InputItems;
  TParamItem OutputItem;

 protected:
  TDataType GetEncryptionDataType() const override;

 private:
  TDataType DescribeText(const TSQLVARAccessor& entry, TGDSCommand& command);
  TDataType DescribeInteger(const TSQLVARAccessor& entry, TGDSCommand& command);
  TDataType DescribeOther(const TSQLVARAccessor& entry, TGDSCommand& command);
};

}  // namespace xelvantis
