#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "binding/client/client_codes.h"
#include "binding/client/client_types.h"
#include "binding/client/exchange/charset_codec.h"
#include "runtime/text/bytes.h"

namespace xelvantis {

// Where entry `index` starts in a descriptor area.
constexpr size_t XSQLVAROffset(size_t index, bool second_layout) {
  return sizeof(XSQLDA) + index * (second_layout ? sizeof(XSQLVAR_V2) : sizeof(XSQLVAR_V1));
}

// The names that the server gives a column.
struct TColumnNames {
  std::string Field;
  std::string Relation;
  std::string Owner;
  std::string Alias;

  bool operator==(const TColumnNames&) const = default;
};

// One entry of a descriptor area, whichever its layout. Valid until the area is allocated anew.
class TSQLVARAccessor {
 public:
  TSQLVARAccessor(void* entry, bool second_layout, bool utf8_names,
                  const TCharsetCodec* names_codec = nullptr)
      : entry_(entry),
        second_layout_(second_layout),
        utf8_names_(utf8_names),
        names_codec_(names_codec) {}

  // Without the nullable bit.
  int SqlType() const { return RawType() & ~kSqlNullable; }
  bool IsNullable() const { return (RawType() & kSqlNullable) != 0; }
  // `type` includes the nullable bit.
  void SetSqlType(int type) { Set(&XSQLVAR_V1::sqltype, &XSQLVAR_V2::sqltype, type); }
  // Asks for values of another type and size; the entry stays nullable or not.
  void Retype(int type, int length) {
    SetSqlType(type | (RawType() & kSqlNullable));
    SetSqlLen(length);
  }
  // Says at once what the entry's value is, where it lies and where its null indicator lies, as
  // the setters below would one by one, the precision cleared.
  void Label(int type, int length, int scale, int sub_type, void* data, void* indicator) {
    if (second_layout_) return LabelEntry(V2(), type, length, scale, sub_type, data, indicator);
    LabelEntry(V1(), type, length, scale, sub_type, data, indicator);
  }

  int SqlScale() const { return second_layout_ ? V2().sqlscale : V1().sqlscale; }
  void SetSqlScale(int scale) { Set(&XSQLVAR_V1::sqlscale, &XSQLVAR_V2::sqlscale, scale); }

  int SqlSubType() const { return second_layout_ ? V2().sqlsubtype : V1().sqlsubtype; }
  void SetSqlSubType(int type) { Set(&XSQLVAR_V1::sqlsubtype, &XSQLVAR_V2::sqlsubtype, type); }
  // The character set of a text entry, whose sub-type also holds a collation.
  int CharsetID() const { return SqlSubType() & 0xFF; }

  // The first layout has no precision.
  int SqlPrecision() const { return second_layout_ ? V2().sqlprecision : 0; }
  void SetSqlPrecision(int precision) {
    if (second_layout_) V2().sqlprecision = static_cast<uint16_t>(precision);
  }

  int SqlLen() const { return second_layout_ ? static_cast<uint16_t>(V2().sqllen) : V1().sqllen; }
  void SetSqlLen(int length) {
    Set(&XSQLVAR_V1::sqllen, &XSQLVAR_V2::sqllen, static_cast<uint16_t>(length));
  }
  // The bytes that the library reads or writes at SqlData.
  size_t DataSize() const { return SqlLen() + (SqlType() == kSqlVarying ? sizeof(uint16_t) : 0); }

  uint8_t* SqlData() const { return second_layout_ ? V2().sqldata : V1().sqldata; }
  void SetSqlData(void* data) { Set(&XSQLVAR_V1::sqldata, &XSQLVAR_V2::sqldata, data); }

  // The value of a text entry.
  std::string_view Text() const {
    const char* data = reinterpret_cast<const char*>(SqlData());
    if (SqlType() == kSqlText) return {data, static_cast<size_t>(SqlLen())};
    return {data + sizeof(uint16_t), std::min<size_t>(Load<uint16_t>(data), SqlLen())};
  }

  // The address of a 16-bit null indicator.
  void* SqlInd() const { return second_layout_ ? V2().sqlind : V1().sqlind; }
  void SetSqlInd(void* indicator) { Set(&XSQLVAR_V1::sqlind, &XSQLVAR_V2::sqlind, indicator); }
  // Where the entry holds the two addresses, for one who aims it at every row in turn.
  uint8_t** SqlDataPlace() { return second_layout_ ? &V2().sqldata : &V1().sqldata; }
  void** SqlIndPlace() { return second_layout_ ? &V2().sqlind : &V1().sqlind; }

  std::string SqlName() const;
  std::string RelName() const;
  std::string OwnName() const;
  std::string AliasName() const;
  TColumnNames Names() const { return {SqlName(), RelName(), OwnName(), AliasName()}; }
  // The bytes that hold the same four names, undecoded, with whatever follows each name in its
  // place. Entries with equal bytes have equal names.
  std::string_view NameBytes() const;

  // The alias that the statement gives the column's table. The entry has no place for it.
  std::string RelAlias;

 private:
  XSQLVAR_V1& V1() const { return *static_cast<XSQLVAR_V1*>(entry_); }
  XSQLVAR_V2& V2() const { return *static_cast<XSQLVAR_V2*>(entry_); }
  int RawType() const { return second_layout_ ? V2().sqltype : V1().sqltype; }

  template <class Entry>
  static void LabelEntry(Entry& entry, int type, int length, int scale, int sub_type, void* data,
                         void* indicator) {
    entry.sqltype = static_cast<int16_t>(type);
    entry.sqllen = static_cast<decltype(entry.sqllen)>(static_cast<uint16_t>(length));
    entry.sqlscale = static_cast<int16_t>(scale);
    entry.sqlsubtype = static_cast<int16_t>(sub_type);
    if constexpr (requires { entry.sqlprecision; }) entry.sqlprecision = 0;
    entry.sqldata = static_cast<uint8_t*>(data);
    entry.sqlind = indicator;
  }

  template <class First, class Second, class Value>
  void Set(First XSQLVAR_V1::*first, Second XSQLVAR_V2::*second, Value value) {
    if (second_layout_) {
      V2().*second = static_cast<Second>(value);
    } else {
      V1().*first = static_cast<First>(value);
    }
  }

  template <size_t kCapacity>
  std::string Decode(const TSQLVARName<kCapacity>& name) const;

  void* entry_;
  bool second_layout_;
  bool utf8_names_;
  const TCharsetCodec* names_codec_;
};

// A descriptor area: through it the client library describes a statement's parameters or columns,
// takes parameter values and delivers rows.
class TSQLDA {
 public:
  TSQLDA() = default;
  TSQLDA(const TSQLDA&) = delete;
  TSQLDA& operator=(const TSQLDA&) = delete;

  // Chooses the layout and how names are decoded: from UTF-8, from the set of `names_codec`, or
  // not at all. A change frees the area.
  void SetFormat(bool second_layout, bool utf8_names, const TCharsetCodec* names_codec = nullptr);
  // Takes the format of `area`.
  void SetFormatOf(const TSQLDA& area) {
    SetFormat(area.second_layout_, area.utf8_names_, area.names_codec_);
  }
  bool SecondLayout() const { return second_layout_; }
  bool Utf8Names() const { return utf8_names_; }

  // Makes a zeroed area of `count` entries, unless it has that many already or `count` is negative.
  // When it throws, the area is as it was.
  void AllocSQLDA(int count);
  // Makes this area a copy of `source`, layout and relation aliases included.
  // True when the entries stayed where they were, so that what points at them still holds. When
  // it throws, the area is as it was, or the copy without relation aliases.
  bool Assign(const TSQLDA& source);
  void FreeSQLDA();

  // The header and the entries, byte for byte: areas of equal bytes describe equal entries, names
  // included, though not their relation aliases.
  std::span<const uint64_t> Bytes() const { return storage_; }
  // Null until allocated.
  XSQLDA* Area() { return storage_.empty() ? nullptr : reinterpret_cast<XSQLDA*>(storage_.data()); }
  int Count() const { return static_cast<int>(vars_.size()); }
  TSQLVARAccessor& Vars(int index) { return vars_[index]; }
  const TSQLVARAccessor& Vars(int index) const { return vars_[index]; }

  // Has `describe(Area())` fill the area, and leaves it with exactly the statement's entries. The
  // area of the statement before is tried first, which usually saves the second call.
  template <class Call>
  void Describe(Call describe) {
    AllocSQLDA(Count());
    describe(Area());
    if (Area()->sqld > Count()) {
      AllocSQLDA(Area()->sqld);
      describe(Area());
    }
    Shrink(Area()->sqld);
  }

 private:
  // Entries over the first `count` of the storage. Allocates nothing where `vars_` has room.
  void MakeVars(int count);
  void Shrink(int count);

  std::vector<uint64_t> storage_;
  std::vector<TSQLVARAccessor> vars_;
  bool second_layout_ = false;
  bool utf8_names_ = false;
  const TCharsetCodec* names_codec_ = nullptr;
};

}  // namespace xelvantis
