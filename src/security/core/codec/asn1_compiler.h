#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/text/bytes.h"

namespace xelvantis {

// The built-in schemas.
enum TScASN1Description {
  asn1_EC_SIGN_DESC = 1,  // SEQUENCE { R INTEGER, S INTEGER }
};

// A named INTEGER field of a value tree.
class TScLexemInfo {
 public:
  explicit TScLexemInfo(std::string_view name) : name_(name) {}

  const std::string& Name() const { return name_; }
  // The value is unsigned and big-endian; it comes back without leading zeros.
  void SetAsBigInteger(TByteView data);
  const TBytes& GetAsBigInteger() const { return value_; }

 private:
  std::string name_;
  TBytes value_;
};

// Holds one value tree of a built-in schema, to be filled and encoded or decoded and read.
class TScASN1Compiler {
 public:
  // Starts an empty tree.
  bool Parse(TScASN1Description description);
  // False, leaving no tree, when `data` is not the DER form of the schema.
  bool ParseBytes(TScASN1Description description, TByteView data);
  // Null without a tree or such a field.
  TScLexemInfo* GetValueByName(std::string_view name);
  // Raises seInternalError without a tree.
  TBytes Build() const;

 private:
  std::vector<TScLexemInfo> fields_;
};

}  // namespace xelvantis
