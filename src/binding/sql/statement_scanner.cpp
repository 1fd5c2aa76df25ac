#include "binding/sql/statement_scanner.h"

#include "access/sql/quoting.h"
#include "binding/sql/xvc_parser.h"
#include "foundation/base/text/functions.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

class TStatementScanner {
 public:
  TStatementScanner(std::string_view sql, bool detect_returning)
      : sql_(sql), parser_(sql), detect_returning_(detect_returning) {
    parser_.OmitComment = true;
  }

  TScannedStatement Scan() && {
    for (int code = parser_.GetNextCode(); code != lcEnd; code = parser_.GetNextCode()) {
      if (!in_ddl_ && (code == lxColon || code == lxQuestion)) {
        ReadMarker(code);
      } else {
        if (in_returning_) ReadReturning(code);
        Classify(code);
      }
      previous_ = code;
      if (code != lxSemicolon) result_.End = parser_.CurrPos();
    }
    result_.Text += sql_.substr(copied_);
    return std::move(result_);
  }

 private:
  void Classify(int code) {
    TParsedSQLType& type = result_.Type;
    if (previous_ == lcEnd) {
      if (code == lxSELECT || code == lxWITH) type = qtSelect;
      if (code == lxINSERT) type = qtInsert;
      if (code == lxUPDATE) type = qtUpdate;
      if (code == lxDELETE) type = qtDelete;
      // The lexer has no keyword for it, and the bounds of an array column would read as a marker.
      in_ddl_ = StartsText(sql_.substr(parser_.LexemStart()), "RECREATE");
    }
    if (previous_ == lxEXECUTE && !in_ddl_) {
      if (code == lxBLOCK) type = qtExecuteBlock;
      if (code == lxPROCEDURE) type = qtCallProc;
    }
    if (previous_ == lxOR && code == lxINSERT && type == qtUpdate) type = qtUpdateOrInsert;

    if (code == lxRETURNING && detect_returning_ && !in_ddl_ && !in_returning_) {
      in_returning_ = true;
      type = qtInsertReturning;
      result_.ReturnNames.emplace_back();
    }
    in_ddl_ = in_ddl_ || code == lxBEGIN || code == lxDECLARE || code == lxALTER ||
              code == lxCREATE || code == lxDROP || code == lxGRANT || code == lxREVOKE;
  }

  // The name that the last lexeme begins. The lexer splits a quoted name at each doubled quote.
  std::string TakeName() {
    const std::string_view rest = sql_.substr(parser_.LexemStart());
    const size_t quoted = QuotedLength(rest, '"', '"');
    if (quoted == 0) return std::string(rest.substr(0, parser_.CurrPos() - parser_.LexemStart()));
    for (const size_t end = parser_.LexemStart() + quoted; parser_.CurrPos() < end;) {
      parser_.GetNextCode();
    }
    return DequoteStr(rest.substr(0, quoted), '"');
  }

  void ReadMarker(int marker) {
    const size_t begin = parser_.LexemStart();
    const int next = parser_.GetNextCode();
    // Only a colon takes a name: what follows a question mark is the statement's own, as in
    // "dateadd(?day to d)" or "? collate".
    const bool named = marker == lxColon && parser_.LexemStart() == begin + 1 &&
                       (next == lcIdent || next == lcNumber || TXVCParser::IsKeywordCode(next));
    if (!named) parser_.Back();
    std::string name = named ? TakeName() : 'p' + std::to_string(unnamed_count_++);

    result_.Markers.push_back({std::move(name), begin, parser_.CurrPos()});
    result_.Text.append(sql_.substr(copied_, begin - copied_)).push_back('?');
    copied_ = parser_.CurrPos();
  }

  void ReadReturning(int code) {
    std::string& name = result_.ReturnNames.back();
    if (code == lxLeftBracket) ++depth_;
    if (code == lxRightBracket) --depth_;
    if (code == lxComma && depth_ == 0) {
      result_.ReturnNames.emplace_back();
    } else if (code == lxAS) {
      name.clear();
    } else if (code == lcIdent || code == lcNumber || TXVCParser::IsKeywordCode(code)) {
      name += name.empty() ? "RET_" : "_";
      name += TakeName();
    }
  }

  std::string_view sql_;
  TXVCParser parser_;
  bool detect_returning_;
  TScannedStatement result_;
  size_t copied_ = 0;
  int previous_ = lcEnd;
  int unnamed_count_ = 0;
  int depth_ = 0;
  bool in_ddl_ = false;
  bool in_returning_ = false;
};

}  // namespace

TScannedStatement ScanStatement(std::string_view sql, bool detect_returning) {
  return TStatementScanner(sql, detect_returning).Scan();
}

}  // namespace xelvantis
