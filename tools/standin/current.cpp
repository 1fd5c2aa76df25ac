// Client 9.0: version 2 descriptor areas, two-byte booleans, and a server that is not Firebird.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "binding/client/client_codes.h"
#include "firebird.h"

namespace {

using xelvantis::XSQLVAR_V2;

constexpr short kSecondVersion = 2;

std::span<XSQLVAR_V2> Entries(const XSQLDA* area) {
  auto* first = reinterpret_cast<XSQLVAR_V2*>(const_cast<XSQLDA*>(area)->sqlvar);
  return {first, static_cast<size_t>(std::min(area->sqln, area->sqld))};
}

bool IsBoolean(const XSQLVAR_V2& entry) {
  return (entry.sqltype & ~xelvantis::kSqlNullable) == xelvantis::kSqlBoolean;
}

// Firebird does not tell the declared precision of a NUMERIC or DECIMAL, only its storage.
uint16_t Precision(const XSQLVAR& entry) {
  if (entry.sqlsubtype == 0) return 0;
  switch (entry.sqltype & ~xelvantis::kSqlNullable) {
    case SQL_SHORT: return 4;
    case SQL_LONG: return 9;
    case SQL_INT64: return 18;
    default: return 0;
  }
}

void CopyName(const char* text, short length, xelvantis::TSQLVARName<68>& name) {
  name.length = length;
  std::memcpy(name.text, text, length);
  name.text[length] = '\0';
}

// The version 1 area that Firebird sees in place of the caller's. Kept between calls, so that a
// row costs no allocation, and translated again only where the caller's entries changed: a caller
// that aims its entries at each row in turn costs their two pointers a call.
class ClassicArea {
 public:
  // An area whose entries aim at the caller's values. An area of any other version is handed on
  // under version 0, for Firebird to refuse.
  XSQLDA* For(const XSQLDA* area) {
    if (!area) return nullptr;
    const bool valid = area->version == kSecondVersion;
    XSQLDA* classic = Area();
    if (!valid || classic->version != SQLDA_VERSION1 || area->sqln != classic->sqln ||
        area->sqld != classic->sqld) {
      Reset(*area, valid);
    }
    if (!valid) return Area();

    XSQLVAR* to = Area()->sqlvar;
    TDescription* seen = seen_.data();
    for (const XSQLVAR_V2& from : Entries(area)) {
      const TDescription description = DescriptionOf(from);
      if (description != *seen) {
        booleans_ += (IsBoolean(from) ? 1 : 0) - (DescribesBoolean(*seen) ? 1 : 0);
        *seen = description;
        Translate(from, *to);
      }
      to->sqldata = reinterpret_cast<char*>(from.sqldata);
      to->sqlind = static_cast<short*>(from.sqlind);
      ++to;
      ++seen;
    }
    return Area();
  }

  // Like For, for an area that receives values: Firebird writes only a boolean's first byte.
  XSQLDA* ForOutput(const XSQLDA* area) {
    XSQLDA* classic = For(area);
    if (booleans_ > 0 && area->version == kSecondVersion) {
      for (const XSQLVAR_V2& entry : Entries(area)) {
        if (IsBoolean(entry)) entry.sqldata[1] = 0;
      }
    }
    return classic;
  }

  // Hands the description that a successful call left here to the caller's area.
  ISC_STATUS Described(ISC_STATUS result, XSQLDA* area) {
    Forget();  // Firebird has written over the translated entries.
    if (result != 0 || !area) return result;
    area->sqld = Area()->sqld;
    if (area->sqld > area->sqln) return result;
    const XSQLVAR* from = Area()->sqlvar;
    for (XSQLVAR_V2& to : Entries(area)) {
      const int nullable = from->sqltype & xelvantis::kSqlNullable;
      const bool boolean = from->sqltype - nullable == SQL_BOOLEAN;
      to.sqltype = boolean ? xelvantis::kSqlBoolean | nullable : from->sqltype;
      to.sqlscale = from->sqlscale;
      to.sqlprecision = Precision(*from);
      to.sqlsubtype = from->sqlsubtype;
      to.sqllen = boolean ? 2 : static_cast<uint16_t>(from->sqllen);
      CopyName(from->sqlname, from->sqlname_length, to.sqlname);
      CopyName(from->relname, from->relname_length, to.relname);
      CopyName(from->ownname, from->ownname_length, to.ownname);
      CopyName(from->aliasname, from->aliasname_length, to.aliasname);
      ++from;
    }
    return result;
  }

 private:
  // What of a caller's entry the translation depends on, apart from where its value lies: the type,
  // scale, precision and sub-type, taken as one word so that a row costs one comparison, and the
  // length.
  struct TDescription {
    uint64_t Head = 0;
    int32_t Length = 0;

    bool operator==(const TDescription&) const = default;
  };
  static_assert(offsetof(XSQLVAR_V2, sqlsubtype) + sizeof(int16_t) == sizeof(uint64_t));

  static TDescription DescriptionOf(const XSQLVAR_V2& entry) {
    TDescription description{.Length = entry.sqllen};
    std::memcpy(&description.Head, &entry, sizeof description.Head);
    return description;
  }

  static bool DescribesBoolean(const TDescription& description) {
    int16_t type = 0;
    std::memcpy(&type, &description.Head, sizeof type);
    return (type & ~xelvantis::kSqlNullable) == xelvantis::kSqlBoolean;
  }

  static void Translate(const XSQLVAR_V2& from, XSQLVAR& to) {
    const bool boolean = IsBoolean(from);
    to.sqltype = boolean ? SQL_BOOLEAN | (from.sqltype & xelvantis::kSqlNullable) : from.sqltype;
    to.sqlscale = from.sqlscale;
    to.sqlsubtype = from.sqlsubtype;
    to.sqllen = static_cast<short>(boolean ? 1 : from.sqllen);
  }

  // Makes room for the caller's entries and forgets what they were.
  void Reset(const XSQLDA& area, bool valid) {
    const size_t words = XSQLDA_LENGTH(area.sqln + 1) / sizeof(uint64_t);
    if (storage_.size() < words) storage_.resize(words);
    XSQLDA* classic = Area();
    classic->version = valid ? SQLDA_VERSION1 : 0;
    classic->sqln = area.sqln;
    classic->sqld = area.sqld;
    seen_.resize(std::max<int>(area.sqln, 0));
    Forget();
  }

  // Has each entry translated at its next call.
  void Forget() {
    // A type that no entry has.
    std::fill(seen_.begin(), seen_.end(), TDescription{.Head = ~uint64_t{0}});
    booleans_ = 0;
  }

  XSQLDA* Area() {
    if (storage_.empty()) storage_.resize(XSQLDA_LENGTH(1) / sizeof(uint64_t));
    return reinterpret_cast<XSQLDA*>(storage_.data());
  }

  std::vector<uint64_t> storage_;
  std::vector<TDescription> seen_;
  int booleans_ = 0;
};

thread_local ClassicArea input;
thread_local ClassicArea output;

ISC_STATUS NotSupported(ISC_STATUS* status) {
  status[0] = isc_arg_gds;
  status[1] = isc_wish_list;
  status[2] = isc_arg_end;
  return status[1];
}

}  // namespace

ISC_STATUS isc_database_info(ISC_STATUS* status, isc_db_handle* database, short count,
                             const char* items, short size, char* reply) {
  STANDIN_FAULT(isc_database_info, status);
  std::string known(items, count);
  std::erase(known, static_cast<char>(isc_info_firebird_version));
  known += static_cast<char>(isc_info_end);
  return FIREBIRD(isc_database_info)(status, database, static_cast<short>(known.size()),
                                     known.data(), size, reply);
}

ISC_STATUS isc_dsql_prepare(ISC_STATUS* status, isc_tr_handle* transaction,
                            isc_stmt_handle* statement, unsigned short length, const char* text,
                            unsigned short dialect, XSQLDA* area) {
  STANDIN_FAULT(isc_dsql_prepare, status);
  return output.Described(FIREBIRD(isc_dsql_prepare)(status, transaction, statement, length, text,
                                                     dialect, output.For(area)),
                          area);
}

ISC_STATUS isc_dsql_describe(ISC_STATUS* status, isc_stmt_handle* statement, unsigned short dialect,
                             XSQLDA* area) {
  STANDIN_FAULT(isc_dsql_describe, status);
  return output.Described(FIREBIRD(isc_dsql_describe)(status, statement, dialect, output.For(area)),
                          area);
}

ISC_STATUS isc_dsql_describe_bind(ISC_STATUS* status, isc_stmt_handle* statement,
                                  unsigned short dialect, XSQLDA* area) {
  STANDIN_FAULT(isc_dsql_describe_bind, status);
  return input.Described(
      FIREBIRD(isc_dsql_describe_bind)(status, statement, dialect, input.For(area)), area);
}

ISC_STATUS isc_dsql_execute(ISC_STATUS* status, isc_tr_handle* transaction,
                            isc_stmt_handle* statement, unsigned short dialect, const XSQLDA* in) {
  STANDIN_FAULT(isc_dsql_execute, status);
  return FIREBIRD(isc_dsql_execute)(status, transaction, statement, dialect, input.For(in));
}

ISC_STATUS isc_dsql_execute2(ISC_STATUS* status, isc_tr_handle* transaction,
                             isc_stmt_handle* statement, unsigned short dialect, const XSQLDA* in,
                             const XSQLDA* out) {
  STANDIN_FAULT(isc_dsql_execute2, status);
  return FIREBIRD(isc_dsql_execute2)(status, transaction, statement, dialect, input.For(in),
                                     output.ForOutput(out));
}

ISC_STATUS isc_dsql_execute_immediate(ISC_STATUS* status, isc_db_handle* database,
                                      isc_tr_handle* transaction, unsigned short length,
                                      const char* text, unsigned short dialect, const XSQLDA* in) {
  STANDIN_FAULT(isc_dsql_execute_immediate, status);
  return FIREBIRD(isc_dsql_execute_immediate)(status, database, transaction, length, text, dialect,
                                              input.For(in));
}

ISC_STATUS isc_dsql_fetch(ISC_STATUS* status, isc_stmt_handle* statement, unsigned short dialect,
                          const XSQLDA* out) {
  STANDIN_FAULT(isc_dsql_fetch, status);
  return FIREBIRD(isc_dsql_fetch)(status, statement, dialect, output.ForOutput(out));
}

// A client of this version has these functions. Firebird has nothing like them.
EXPORT void isc_blob_default_desc2(void*, const char*, const char*) {}
EXPORT ISC_STATUS isc_blob_gen_bpb2(ISC_STATUS* status, ...) { return NotSupported(status); }
EXPORT ISC_STATUS isc_blob_lookup_desc2(ISC_STATUS* status, ...) { return NotSupported(status); }
EXPORT ISC_STATUS isc_blob_set_desc2(ISC_STATUS* status, ...) { return NotSupported(status); }
EXPORT ISC_STATUS isc_start_savepoint(ISC_STATUS* status, ...) { return NotSupported(status); }
EXPORT ISC_STATUS isc_release_savepoint(ISC_STATUS* status, ...) { return NotSupported(status); }
EXPORT ISC_STATUS isc_rollback_savepoint(ISC_STATUS* status, ...) { return NotSupported(status); }
EXPORT ISC_STATUS isc_dsql_batch_execute(ISC_STATUS* status, ...) { return NotSupported(status); }
EXPORT ISC_STATUS isc_dsql_batch_execute_immed(ISC_STATUS* status, ...) {
  return NotSupported(status);
}
