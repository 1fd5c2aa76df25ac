#pragma once

#include <string_view>

#include "foundation/lexer/sql_parser.h"

namespace xelvantis {

// The keywords that the binding's lexer adds to SQL's.
enum : int {
  lxDECLARE = 108,
  lxALTER = 1000,
  lxAUTODDL,
  lxBATCH,
  lxBLOCK,
  lxCONNECT,
  lxCREATE,
  lxDATABASE,
  lxDIALECT,
  lxDROP,
  lxFUNCTION,
  lxGENERATOR,
  lxGRANT,
  lxNAMES,
  lxPLAN,
  lxPROCEDURE,
  lxRECONNECT,
  lxRETAIN,
  lxREVOKE,
  lxROWS,
  lxSCHEMA,
  lxSQL,
  lxSTART,
  lxTERM,
  lxTRIGGER,
  lxTYPE,
  lxIN,
};

// The SQL lexer with the database's own keywords and clauses.
class TXVCParser : public TSQLParser {
 public:
  explicit TXVCParser(std::string_view text);

  static bool IsKeywordCode(int code) { return code >= lxFirstSQLKeyword; }
};

}  // namespace xelvantis
