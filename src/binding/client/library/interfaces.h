/*
 * Describes objects that live inside the client library as plain structs, so that their methods
 * can be called through tables of function pointers. A call goes from the object to its table and
 * on to a slot, with the object passed again as the first argument. Slots are found by position
 * alone, so the void pointers among the methods hold the places of those not called here. Moving,
 * removing or inserting a member would make later calls reach the wrong function.
 */
#pragma once

// Firebird's object interface, as far as the binding calls it. Debian's Firebird 3 headers lack the
// DECFLOAT, INT128 and time-zone methods, so the tables are declared here. A table only ever grows:
// a method exists when the table's `version` is at least the one noted for it.

#include <cstdint>

#include "binding/client/client_types.h"

namespace xelvantis {

template <class Methods>
struct TInterfaceTable {
  void* reserved;
  // Has to be compared before a newer slot is read, since an older table ends before it.
  // TOOApi::GetUtil does this for the utility table.
  uintptr_t version;
  Methods methods;
};

// An object of the interface. Its methods take the object as their first argument.
template <class Methods>
struct TInterfaceObject {
  void* reserved;
  const TInterfaceTable<Methods>* table;

  const Methods& Call() const { return table->methods; }
};

// Declared ahead because the tables name these types in their signatures, while the types
// themselves are built from the tables further down.
struct IStatus;
struct IUtil;
struct IMaster;
struct IDecFloat;
struct IInt128;
struct IStatement;
struct IMessageMetadata;

struct TStatusMethods {
  // A bit to test in the result of getState, not a value to compare with.
  static constexpr unsigned kStateErrors = 2;

  void (*dispose)(IStatus*);
  void (*init)(IStatus*);
  unsigned (*getState)(const IStatus*);
  // Four slots that keep getErrors in the eighth place, after dispose, init and getState.
  void* setters[4];
  const ISC_STATUS* (*getErrors)(const IStatus*);
};

struct TMasterMethods {
  IStatus* (*getStatus)(IMaster*);
  void* unused[8];
  IUtil* (*getUtilInterface)(IMaster*);
};

struct TUtilMethods {
  // The table version from which the methods of each group exist. A version 3 table has the
  // DECFLOAT and time-zone methods but ends before getInt128, which needs 4.
  static constexpr uintptr_t kTimeZoneVersion = 3;
  static constexpr uintptr_t kDecFloatVersion = 3;
  static constexpr uintptr_t kInt128Version = 4;

  void* unused[5];
  void (*decodeDate)(IUtil*, ISC_DATE, unsigned* year, unsigned* month, unsigned* day);
  void (*decodeTime)(IUtil*, ISC_TIME, unsigned* hours, unsigned* minutes, unsigned* seconds,
                     unsigned* fractions);
  ISC_DATE (*encodeDate)(IUtil*, unsigned year, unsigned month, unsigned day);
  ISC_TIME(*encodeTime)
  (IUtil*, unsigned hours, unsigned minutes, unsigned seconds, unsigned fractions);
  void* also_unused[4];
  IDecFloat* (*getDecFloat16)(IUtil*, IStatus*);
  IDecFloat* (*getDecFloat34)(IUtil*, IStatus*);
  void (*decodeTimeTz)(IUtil*, IStatus*, const ISC_TIME_TZ*, unsigned* hours, unsigned* minutes,
                       unsigned* seconds, unsigned* fractions, unsigned zone_size, char* zone);
  void (*decodeTimeStampTz)(IUtil*, IStatus*, const ISC_TIMESTAMP_TZ*, unsigned* year,
                            unsigned* month, unsigned* day, unsigned* hours, unsigned* minutes,
                            unsigned* seconds, unsigned* fractions, unsigned zone_size, char* zone);
  void (*encodeTimeTz)(IUtil*, IStatus*, ISC_TIME_TZ*, unsigned hours, unsigned minutes,
                       unsigned seconds, unsigned fractions, const char* zone);
  void (*encodeTimeStampTz)(IUtil*, IStatus*, ISC_TIMESTAMP_TZ*, unsigned year, unsigned month,
                            unsigned day, unsigned hours, unsigned minutes, unsigned seconds,
                            unsigned fractions, const char* zone);
  IInt128* (*getInt128)(IUtil*, IStatus*);
};

// IDecFloat16 and IDecFloat34, which differ only in the size of the value.
struct TDecFloatMethods {
  void* toBcd;
  void (*toString)(IDecFloat*, IStatus*, const void* value, unsigned size, char* text);
  void* fromBcd;
  void (*fromString)(IDecFloat*, IStatus*, const char* text, void* value);
};

struct TInt128Methods {
  void (*toString)(IInt128*, IStatus*, const void* value, int scale, unsigned size, char* text);
  void (*fromString)(IInt128*, IStatus*, int scale, const char* text, void* value);
};

struct TStatementMethods {
  void (*addRef)(IStatement*);
  int (*release)(IStatement*);
  void* unused[2];
  const char* (*getPlan)(IStatement*, IStatus*, uint8_t detailed);
  void* also_unused[2];
  IMessageMetadata* (*getOutputMetadata)(IStatement*, IStatus*);
};

struct TMessageMetadataMethods {
  using NameGetter = const char* (*)(IMessageMetadata*, IStatus*, unsigned index);

  void (*addRef)(IMessageMetadata*);
  int (*release)(IMessageMetadata*);
  unsigned (*getCount)(IMessageMetadata*, IStatus*);
  // One shared signature lets GetColumnNames pass any of these four to the same helper. Their
  // order here is their order in the table.
  NameGetter getField, getRelation, getOwner, getAlias;
};

// These add no members, so a pointer from the library can be used directly, yet each interface
// remains a distinct type to the compiler.
struct IStatus : TInterfaceObject<TStatusMethods> {};
struct IMaster : TInterfaceObject<TMasterMethods> {};
struct IUtil : TInterfaceObject<TUtilMethods> {};
struct IDecFloat : TInterfaceObject<TDecFloatMethods> {};
struct IInt128 : TInterfaceObject<TInt128Methods> {};
struct IStatement : TInterfaceObject<TStatementMethods> {};
struct IMessageMetadata : TInterfaceObject<TMessageMetadataMethods> {};

}  // namespace xelvantis
