#pragma once

#include "binding/client/exchange/sqlda.h"
#include "binding/record_set/xvc_field_desc.h"

namespace xelvantis {

class TGDSCommand;
class TGDSConnection;
class TGDSRecordSet;

// The table of the last column described, which the next column shares when it names the same
// table and alias.
struct TLastTable {
  std::string Relation;
  std::string Alias;
  TCRTableInfo* Table = nullptr;
};

// Turns one column of a statement into a field: chooses its data type by the map rules and the
// options, and rewrites the column's entry so that the server delivers values in that form.
class TColumnMapper {
 public:
  TColumnMapper(TGDSRecordSet& record_set, TXVCFieldDesc& field, TSQLVARAccessor& entry);

  void Describe(const TColumnNames& names, TLastTable& last_table);
  // Whether describing the column asked the client library, whose answer the column's entry need
  // not show.
  bool AskedTheClient() const { return asked_the_client_; }

 private:
  void DescribeTable(const std::string& relation, TLastTable& last);
  TCRTableInfo& FindOrAddTable(const std::string& relation);
  void DescribeDBType(const TColumnNames& names);
  void LookUpBlobCharset(const TColumnNames& names);

  bool MapByRule();
  void MapByDefault();
  void MapInteger();
  void MapAsString();
  void SizeText();
  void RewriteEntry();

  TGDSRecordSet& record_set_;
  TGDSCommand& command_;
  TGDSConnection& connection_;
  TXVCFieldDesc& field_;
  TSQLVARAccessor& entry_;
  const int sql_type_;  // As the server described it.
  bool is_db_key_ = false;
  bool asked_the_client_ = false;

  // The outcome so far. `width_` is what a value takes as text.
  TDataType type_ = dtUnknown;
  TDataType sub_type_ = dtUnknown;
  int length_ = 0;
  int width_ = 0;
};

}  // namespace xelvantis
