#pragma once

#include <algorithm>
#include <string_view>

#include "crypto/error.h"
#include "runtime/text/text.h"

// Look-ups in the tables behind CipherFactory. Each row has the member `Algorithm`; a look-up that
// finds no row throws EScError with `code`.
namespace xelvantis::algorithm_table {

template <class Row, size_t Count, class Predicate>
const Row& Find(const Row (&table)[Count], TScErrorCode code, Predicate matches) {
  const Row* row = std::find_if(table, table + Count, matches);
  if (row == table + Count) throw EScError(code);
  return *row;
}

template <class Row, size_t Count>
const Row& RowOf(const Row (&table)[Count], decltype(Row::Algorithm) algorithm, TScErrorCode code) {
  return Find(table, code, [&](const Row& row) { return row.Algorithm == algorithm; });
}

template <class Row, size_t Count>
auto FromName(const Row (&table)[Count], std::string_view name, TScErrorCode code) {
  return Find(table, code, [&](const Row& row) { return SameText(row.Name, name); }).Algorithm;
}

template <class Row, size_t Count>
auto FromOID(const Row (&table)[Count], std::string_view oid, TScErrorCode code) {
  return Find(table, code, [&](const Row& row) { return row.OID == oid; }).Algorithm;
}

template <class Row, size_t Count>
std::string_view ToOID(const Row (&table)[Count], decltype(Row::Algorithm) algorithm,
                       TScErrorCode code) {
  const std::string_view oid = RowOf(table, algorithm, code).OID;
  if (oid.empty()) throw EScError(code);
  return oid;
}

}  // namespace xelvantis::algorithm_table
