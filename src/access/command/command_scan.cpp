// How a command reads its text: parameter markers and the kind of statement.

#include <utility>

#include "access/command/command.h"

namespace xelvantis {
namespace {

// After SELECT: a query, a call of a function, or a query into variables.
TParsedSQLType ReadSelectType(TSQLParser& parser) {
  // Without FROM or INTO, as in "SELECT F(1)", it is a call. If FROM comes first, the search goes
  // on for a later INTO but skips brackets, so that one inside a subquery does not count.
  const int code = parser.ToLexemOneOf({lxFROM, lxINTO});
  if (code == lcEnd) return qtSelectProc;
  return code == lxINTO || parser.ToLexem(lxINTO, /*skip_brackets=*/true) != lcEnd ? qtSelectInto
                                                                                   : qtSelect;
}

}  // namespace

// One run of `ParseSQL`. Whatever lies between markers is copied from the text as it stands.
class TCRCommand::TParamScanner {
 public:
  TParamScanner(TCRCommand& command, std::string_view sql, TParamDescs* params,
                std::string_view rename_prefix)
      : command_(command),
        info_(command.GetSQLInfo()),
        sql_(sql),
        params_(params),
        rename_prefix_(rename_prefix),
        parser_(command.GetParserClass()(sql)) {
    // Blanks are reported as lexemes, so a colon followed by a blank is an unnamed marker and is
    // not joined to the next word.
    parser_->OmitBlank = false;
    parser_->OmitComment = false;
    parser_->QuotedString = true;
    result_.reserve(sql.size());
  }

  std::string Run() {
    command_.SQLType = qtUnknown;
    int prev_code = lcEnd;
    // Comments do not become `prev_code`, so IsNotParamMarker sees the lexeme before them. The
    // count also rises for colons that turn out to be plain text, so the numbers of unnamed
    // parameters can have gaps.
    for (int code = parser_->GetNextCode(); code != lcEnd; code = parser_->GetNextCode()) {
      if (code == lxColon || code == lxQuestion) {
        ReadMarker(code, prev_code);
        ++marker_count_;
      } else {
        DetectType(code);
      }
      if (code != lcComment) prev_code = code;
    }
    // The text after the last marker. The result is moved out, so a scanner runs once.
    result_ += sql_.substr(copied_);
    return std::move(result_);
  }

 private:
  int NextWord() { return parser_->GetNextOmitKeywords(lexeme_); }

  void ReadMarker(int marker, int prev_code) {
    const size_t start = parser_->LexemStart();
    int code = NextWord();
    const bool at_sign = code == lxAt;
    if (at_sign) code = NextWord();

    const bool named = code == lcIdent || code == lcNumber;
    // "?" needs no name, but a colon without one counts as a marker just before a blank, a comma,
    // a right bracket or the end.
    const bool unnamed = marker == lxQuestion || code == lcEnd || code == lcBlank ||
                         code == lxComma || code == lxRightBracket;
    if ((!named && !unnamed) || command_.IsNotParamMarker(code, prev_code)) {
      // The lexeme is passed over, so that the second colon of "::" starts nothing.
      if (code == lxQuestion) parser_->Back();
      // `copied_` is unchanged, so the passed-over characters go out with the next piece that is
      // copied.
      return;
    }

    result_ += sql_.substr(copied_, start - copied_);
    if (named) {
      AddParam((at_sign ? "@" : "") + ReadName(code));
    } else {
      // The lexeme read ahead belongs to the text after the marker and is given back; `copied_`
      // moves past the marker alone. "(?, ?)" yields p0 and p1.
      parser_->Back();
      copied_ = start + 1;
      AddParam("p" + std::to_string(marker_count_));
    }
  }

  std::string ReadName(int code) {
    std::string name(info_.WholeLexeme(*parser_, sql_));
    // A name may begin with digits: ":1A" arrives as the number 1 and the word A, which are
    // joined. Another lexeme after the number is given back.
    if (code == lcNumber) {
      if (NextWord() == lcIdent) {
        name += lexeme_;
      } else {
        parser_->Back();
      }
    }
    // Taken after the whole name has been read, so that none of it is copied into the result
    // behind the "?".
    copied_ = parser_->CurrPos();
    return info_.UnQuote(name);
  }

  void AddParam(std::string name) {
    if (!params_) {
      result_.append(rename_prefix_).append(name);
      return;
    }
    TParamDesc* param = nullptr;
    // With scanning on, a repeated name gets a descriptor for each occurrence. With it off,
    // ParamsInfo has one entry for each earlier marker, so its size is the index of the existing
    // descriptor; a marker beyond the last one is recorded with null.
    if (command_.scan_params_) {
      param = &command_.AddParam(params_);
      param->SetName(name);
    } else if (const int index = static_cast<int>(command_.ParamsInfo.size());
               index < params_->Count()) {
      param = &params_->GetItems(index);
    }
    result_ += '?';
    // Counts from one in the result, not in the source: "WHERE A = ?" has 11 characters, so the
    // marker is at 11 and ends at 12. Taken before ParamParsed, which may append more text.
    const int position = static_cast<int>(result_.size());
    command_.AddParamInfo(std::move(name), param, position, position + 1);
    command_.ParamParsed(result_, *parser_, param);
  }

  // The first telling keyword anywhere in the text decides.
  void DetectType(int code) {
    TParsedSQLType& type = command_.SQLType;
    if (type == qtUnknown) {
      // Once a kind is found, later keywords do not replace it; RETURNING can still refine an
      // INSERT or UPDATE.
      type = TypeOfKeyword(code);
    } else if (code == lxRETURNING && info_.IsReturningDetected()) {
      if (type == qtInsert) type = qtInsertReturning;
      if (type == qtUpdate) type = qtUpdateReturning;
    }
  }

  TParsedSQLType TypeOfKeyword(int code) {
    switch (code) {
      case lxSELECT: return qtSelect;
      // WITH alone leaves the kind open until AS follows. In "WITH T AS (DELETE ..." the AS
      // settles on qtSelect before DELETE is reached.
      case lxWITH: with_seen_ = true; return qtUnknown;
      case lxAS: return with_seen_ ? qtSelect : qtUnknown;
      case lxINSERT: return qtInsert;
      case lxUPDATE: return qtUpdate;
      case lxDELETE: return qtDelete;
      default: return info_.IsCursorSQLType(code) ? qtCursor : qtUnknown;
    }
  }

  TCRCommand& command_;
  const TSQLInfo& info_;
  const std::string_view sql_;
  TParamDescs* const params_;
  const std::string_view rename_prefix_;
  const std::unique_ptr<TSQLParser> parser_;

  std::string result_;
  std::string lexeme_;
  size_t copied_ = 0;  // How much of the text `result_` accounts for.
  int marker_count_ = 0;
  bool with_seen_ = false;
};

std::string TCRCommand::ParseSQL(std::string_view sql, TParamDescs* params,
                                 std::string_view rename_prefix) {
  // Cleared before the descriptors that its entries point at. With scanning off, its size also
  // serves as the index of the next marker, so it must start at zero.
  ParamsInfo.clear();
  if (scan_params_ && params) params->Clear();
  // Leaves SQLType as it was, so after SetSQL it remains qtUnparsed until IsDML asks.
  if (sql.find_first_of(":?") == std::string_view::npos) return std::string(sql);
  return TParamScanner(*this, sql, params, rename_prefix).Run();
}

void TCRCommand::ParseSQLType(std::string_view sql) {
  SQLType = qtUnknown;
  const TSQLInfo& info = GetSQLInfo();
  const auto parser = GetParserClass()(sql);
  // A comment ahead of the statement would otherwise be taken for its first keyword.
  parser->OmitComment = true;
  // Moves the parser forward, so it is called after the first keyword has been read, and just for
  // the kinds that RETURNING can change.
  const auto returns = [&] {
    return info.IsReturningDetected() && parser->ToLexem(lxRETURNING) != lcEnd;
  };
  switch (const int code = parser->GetNextCode()) {
    case lxDELETE: SQLType = qtDelete; break;
    case lxINSERT: SQLType = returns() ? qtInsertReturning : qtInsert; break;
    case lxUPDATE: SQLType = returns() ? qtUpdateReturning : qtUpdate; break;
    // Decided at once, without waiting for AS as the marker scan does.
    case lxWITH: SQLType = qtSelect; break;
    case lxSELECT: SQLType = ReadSelectType(*parser); break;
    default: SQLType = info.IsCursorSQLType(code) ? qtCursor : qtUnknown;
  }
}

}  // namespace xelvantis
