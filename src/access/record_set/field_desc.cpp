/*
 * Copies drivers' field descriptors, adjusts their flags to the table being updated, and gives
 * their names as SQL text.
 */
#include "access/record_set/field_desc.h"

#include "access/sql/sql_info.h"
#include "runtime/errors/exception.h"

namespace xelvantis {

void TCRFieldDesc::Assign(const TFieldDesc& source) {
  const auto* field = dynamic_cast<const TCRFieldDesc*>(&source);
  Require(field != nullptr, "The source is not a driver's field descriptor");
  TFieldDesc::Assign(source);
  DBType = field->DBType;
  DBLength = field->DBLength;
  DBScale = field->DBScale;
  MapRule = field->MapRule;
  // Without a converter this takes the source's own Length, such as 40, and not its MapLength of
  // -1.
  MapLength = field->GetLength();
  MapScale = field->MapScale;
  MapHasValueLen = field->MapHasValueLen;
  Converter = field->Converter;
}

void TCRFieldDesc::UpdateTableFlags(bool is_updating, const TCRTableInfo* table) {
  if (Hidden) return;
  // A field without a table counts as foreign, even when `table` is null.
  const bool foreign = !TableInfo || TableInfo != table;
  if (is_updating) {
    ReadOnly = ReadOnly || foreign;
  } else {
    ReadOnly = false;
    // Can only be lost here; a later call does not bring it back.
    Required = Required && !foreign;
  }
}

std::string TCRFieldDesc::GetActualNameFor(const TSQLInfo& sql_info, bool quoted) const {
  return quoted ? sql_info.Escape(ActualName) : sql_info.EscapeIfNeeded(ActualName);
}

std::string GetFieldTableName(const TCRFieldDesc& field) {
  return field.TableInfo ? field.TableInfo->GetTableName() : std::string();
}

}  // namespace xelvantis
