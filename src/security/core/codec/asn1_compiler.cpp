/*
 * Holds R and S between their DER form and the caller. Parse lays out both fields whichever schema
 * is named, ParseBytes fills them in encoded order, and Build writes them in that same order, with
 * a field never set going out as zero.
 */
#include "security/core/codec/asn1_compiler.h"

#include "crypto/error.h"
#include "security/core/codec/der.h"

namespace xelvantis {

void TScLexemInfo::SetAsBigInteger(TByteView data) { value_ = ToBytes(WithoutLeadingZeros(data)); }

bool TScASN1Compiler::Parse(TScASN1Description /*description*/) {
  fields_ = {TScLexemInfo("R"), TScLexemInfo("S")};
  return true;
}

bool TScASN1Compiler::ParseBytes(TScASN1Description description, TByteView data) {
  Parse(description);
  try {
    TDerReader reader = TDerReader::OverSequence(data);
    for (TScLexemInfo& field : fields_) field.SetAsBigInteger(reader.ReadUnsigned());
    reader.ExpectEnd();
    return true;
  } catch (const EScError&) {
    // Drops half-read fields, so that GetValueByName finds nothing and Build raises.
    fields_.clear();
    return false;
  }
}

TScLexemInfo* TScASN1Compiler::GetValueByName(std::string_view name) {
  for (TScLexemInfo& field : fields_) {
    // Points into fields_, so the next Parse or ParseBytes invalidates it.
    if (field.Name() == name) return &field;
  }
  return nullptr;
}

TBytes TScASN1Compiler::Build() const {
  if (fields_.empty()) throw EScError(seInternalError);
  TBytes content;
  for (const TScLexemInfo& field : fields_) {
    Append(content, der::EncodeUnsigned(field.GetAsBigInteger()));
  }
  return der::Encode(der::kSequence, {content});
}

}  // namespace xelvantis
