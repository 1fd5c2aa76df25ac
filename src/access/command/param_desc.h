#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/class_ref.h"
#include "access/command/packed_values.h"
#include "crypto/encryptor/encryptor.h"
#include "foundation/base/lists/object_list.h"
#include "foundation/base/shared_object.h"
#include "foundation/record/data_type.h"
#include "runtime/variant/variant.h"

namespace xelvantis {

class TCRCommand;
class TCRConnection;
class TCRFieldDesc;

enum TParamDirection : uint8_t { pdUnknown, pdInput, pdOutput, pdInputOutput, pdResult };

// Gives the value to store for the plain bytes of a value of the given type.
using TEncryptionMethod = TCREncryptorUtils::TEncryptFunc;

// One parameter of a command. It holds one value or, for a batch, one for each row; a BLOB or
// structured value is a variant that carries a shared object. Changing the type, the size or the
// length of an array discards its values.
class TParamDesc {
 public:
  TParamDesc() = default;
  TParamDesc(const TParamDesc&) = delete;
  TParamDesc& operator=(const TParamDesc&) = delete;
  virtual ~TParamDesc() = default;

  // Copies the description and the null flag, not the value.
  virtual void Assign(const TParamDesc& source);
  // Makes an array a scalar again, and empties a scalar's BLOB.
  virtual void Clear();
  // Makes this descriptor as a new one is, with no owner, releasing what it holds in the order in
  // which destroying it would. What it keeps is only storage.
  virtual void Renew();
  // The longest string, in characters, that the connection can send.
  static int GetMaxStringSize(TCRConnection& connection);

  const std::string& GetName() const { return name_; }
  void SetName(std::string_view value) { name_.assign(value); }
  TDataType GetDataType() const { return data_type_; }
  virtual void SetDataType(TDataType value);
  TDataType GetSubDataType() const { return sub_data_type_; }
  void SetSubDataType(TDataType value) { sub_data_type_ = value; }
  TParamDirection GetParamType() const { return param_type_; }
  void SetParamType(TParamDirection value) { param_type_ = value; }
  int GetSize() const { return size_; }
  virtual void SetSize(int value);
  int GetPrecision() const { return precision_; }
  void SetPrecision(int value) { precision_ = value; }
  int GetScale() const { return scale_; }
  void SetScale(int value) { scale_ = value; }
  // Only bound parameters are sent.
  bool GetBound() const { return bound_; }
  void SetBound(bool value) { bound_ = value; }
  // Applied by `SetValue`, `SetItemValue` and `SetObject`.
  void SetEncryptMethod(TEncryptionMethod method) { encrypt_method_ = std::move(method); }
  bool IsEncrypted() const { return static_cast<bool>(encrypt_method_); }

  // Below 2 the parameter is a scalar.
  int GetArraySize() const { return array_size_; }
  virtual void SetArraySize(int value);
  bool IsArray() const { return array_size_ > 1; }

  // An array's value is a variant array of copies, and setting one makes the parameter an array.
  Variant GetValue() const;
  virtual void SetValue(Variant value);
  void SetValueArr(std::vector<Variant> values);
  // Makes the parameter an array of the packed rows, which must be of its data type and are not
  // encrypted. Reading or changing a row as a variant unpacks them all first.
  void SetPackedValues(TPackedValues values);
  // Null unless the rows are packed.
  const TPackedValues* GetPackedValues() const { return packed_ ? &*packed_ : nullptr; }

  // Row 0 is a scalar's value. A row outside the array throws ERangeError.
  Variant& GetItemRef(int index) { return values_[CheckIndex(index)]; }
  const Variant& GetItemValue(int index) const { return values_[CheckIndex(index)]; }
  void SetItemValue(int index, Variant value) {
    Variant& item = GetItemRef(index);
    item = encrypt_method_ ? EncryptValue(value) : std::move(value);
    if (!IsArray()) is_null_ = item.IsEmptyOrNull();
  }

  bool GetNull() const { return is_null_; }
  // Replaces a scalar's plain value by Null or Empty. True also makes every row of an array null.
  virtual void SetNull(bool value);
  virtual bool GetItemNull(int index) const;
  // False changes nothing.
  virtual void SetItemNull(int index, bool value);

  // The parameter takes its own reference; the getters lend it, or give null for a plain value.
  // None of these touches the null flag.
  TSharedObject* GetObject() const { return IsArray() ? nullptr : GetItemObject(0); }
  void SetObject(TSharedObject* object);
  TSharedObject* GetItemObject(int index) const;
  void SetItemObject(int index, TSharedObject* object);

  virtual bool IsSharedObjectDataType() const;
  // For such a type, gives an object to every row that lacks one, or drops them all.
  virtual void CreateObjects();
  virtual void FreeObjects();
  // A new, empty object for this parameter's type.
  virtual Ref<TSharedObject> CreateItemObject() const;

  TCRCommand* Owner = nullptr;

 protected:
  // The type that a value is encrypted as.
  virtual TDataType GetEncryptionDataType() const { return data_type_; }

  TDataType data_type_ = dtUnknown;
  int size_ = 0;
  bool is_null_ = true;

 private:
  size_t CheckIndex(int index) const {
    if (packed_) [[unlikely]] {
      Unpack();
    }
    if (static_cast<size_t>(index) >= values_.size()) [[unlikely]] {
      RaiseInvalidIndex();
    }
    return static_cast<size_t>(index);
  }
  [[noreturn]] static void RaiseInvalidIndex();
  void DiscardValues();
  void Unpack() const;
  Variant EncryptValue(const Variant& value) const;
  Ref<TSharedObject> EncryptObject(TSharedObject& object) const;

  std::string name_;
  TDataType sub_data_type_ = dtUnknown;
  TParamDirection param_type_ = pdUnknown;
  int precision_ = 0;
  int scale_ = 0;
  bool bound_ = true;
  int array_size_ = 1;
  // Never empty. While there are packed rows, it holds one empty value and the rows hold the rest;
  // unpacking happens where a const reader needs a variant, so both are mutable.
  mutable std::vector<Variant> values_ = std::vector<Variant>(1);
  mutable std::optional<TPackedValues> packed_;
  TEncryptionMethod encrypt_method_;
};

using TParamDescClass = TClassRef<TParamDesc>;

// The parameters of a command. Names are compared in any letter case, and the first match wins.
class TParamDescs : public TCRObjectList<TParamDesc> {
 public:
  TParamDesc& GetItems(int index) const { return (*this)[index]; }

  using TCRObjectList::IndexOf;
  int IndexOf(std::string_view name) const;
  TParamDesc* FindParam(std::string_view name) const;
  // Throws EAssertionFailed when there is none.
  TParamDesc& ParamByName(std::string_view name) const;
};

// One occurrence of a parameter marker in a text.
struct TDAParamInfo {
  std::string ParamName;
  TParamDesc* ParamRef = nullptr;
  // The marker's first character and the one after it, counted from 1.
  int StartPosition = 0;
  int EndPosition = 0;

  // Set by the SQL generator, whose positions count within `Part`.
  TCRFieldDesc* Field = nullptr;
  bool Old = false;  // The marker stands for the field's value before the change.
  TParamDirection ParamType = pdUnknown;
  const std::string* Part = nullptr;
};

using TDAParamsInfo = std::vector<TDAParamInfo>;

}  // namespace xelvantis
