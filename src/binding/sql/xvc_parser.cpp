#include "binding/sql/xvc_parser.h"

namespace xelvantis {

TXVCParser::TXVCParser(std::string_view text) : TSQLParser(text) {
  static const TLexemList keywords(SQLKeywordLexems(), {{"ALTER", lxALTER},
                                                        {"AUTODDL", lxAUTODDL},
                                                        {"BATCH", lxBATCH},
                                                        {"BLOCK", lxBLOCK},
                                                        {"CONNECT", lxCONNECT},
                                                        {"CREATE", lxCREATE},
                                                        {"DATABASE", lxDATABASE},
                                                        {"DECLARE", lxDECLARE},
                                                        {"DIALECT", lxDIALECT},
                                                        {"DROP", lxDROP},
                                                        {"FUNCTION", lxFUNCTION},
                                                        {"GENERATOR", lxGENERATOR},
                                                        {"GRANT", lxGRANT},
                                                        {"NAMES", lxNAMES},
                                                        {"PLAN", lxPLAN},
                                                        {"PROCEDURE", lxPROCEDURE},
                                                        {"RECONNECT", lxRECONNECT},
                                                        {"RETAIN", lxRETAIN},
                                                        {"REVOKE", lxREVOKE},
                                                        {"ROWS", lxROWS},
                                                        {"SCHEMA", lxSCHEMA},
                                                        {"SQL", lxSQL},
                                                        {"START", lxSTART},
                                                        {"TERM", lxTERM},
                                                        {"TRIGGER", lxTRIGGER},
                                                        {"TYPE", lxTYPE},
                                                        {"IN", lxIN}});
  static const TClauseList clauses{
      {lxWHERE, lxGROUP, lxHAVING, lxUNION, lxPLAN, lxORDER, lxROWS, lxFOR}};
  keywords_ = &keywords;
  clauses_ = &clauses;
  // The server reads q'(...)' as one literal, whatever quotes and markers it holds.
  QQuoteStrings = true;
}

}  // namespace xelvantis
