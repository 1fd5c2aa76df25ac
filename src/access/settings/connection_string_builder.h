#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "access/class_ref.h"
#include "access/settings/connection_string_parser.h"
#include "runtime/variant/variant.h"

namespace xelvantis {

// Parameters of a higher priority are applied and printed first.
enum TConnectionStringParamPriotity { ppLowest, ppLow, ppNormal, ppHigh, ppHighest };

enum TConnectionStringParamType { ptInteger = 3, ptBoolean = 11, ptString = 256, ptEnum = 511 };

// One keyword of a connection string.
struct TConnectionStringParam {
  // Whether `name` is the keyword or one of its synonyms, in any letter case.
  bool HasName(std::string_view name) const;

  TConnectionStringParamPriotity Priority = ppNormal;
  std::string Name;
  std::vector<std::string> Synonyms;
  int PropCode = 0;
  TConnectionStringParamType DataType = ptString;
  Variant DefaultValue;                     // Null: a reset leaves the property alone.
  std::vector<Variant> DefaultEquivalents;  // Further values that are not printed.
  std::vector<std::string> EnumNames;       // In ordinal order.
  std::string EnumPrefix;                   // The start of those names that a text may omit.
};

using TGetConnectionStringParamMethod = std::function<Variant(int prop)>;
using TSetConnectionStringParamMethod = std::function<void(int prop, const Variant& value)>;
using TCheckConnectionStringParamDefValueMethod = std::function<void(int prop, Variant& value)>;
using TDecryptEncryptMethod = std::function<std::string(int prop, std::string_view value)>;

class TConnectionStringBuilder;
using TConnectionStringBuilderClass =
    TClassRef<TConnectionStringBuilder, TGetConnectionStringParamMethod,
              TSetConnectionStringParamMethod>;

// Turns a connection string into property settings and back. The builder keeps no values: it reads
// and writes its owner's through two methods, which must leave the tables alone. A subclass
// registers its keywords with `AddParam` from its constructor, and may nest a builder whose
// keywords are accepted in the same text.
class TConnectionStringBuilder {
 public:
  TConnectionStringBuilder(TGetConnectionStringParamMethod get, TSetConnectionStringParamMethod set,
                           TCheckConnectionStringParamDefValueMethod check_default = {});
  virtual ~TConnectionStringBuilder() = default;

  // Each replaces a keyword that has the same property code.
  void AddParam(TConnectionStringParamPriotity priority, std::string name,
                std::vector<std::string> synonyms, int prop, TConnectionStringParamType type,
                Variant default_value, std::vector<std::string> enum_names = {},
                std::string enum_prefix = {});
  void AddParamWithValues(TConnectionStringParamPriotity priority, std::string name,
                          std::vector<std::string> synonyms, int prop,
                          TConnectionStringParamType type, Variant default_value,
                          std::vector<Variant> default_equivalents,
                          std::vector<std::string> enum_names = {}, std::string enum_prefix = {});
  void RemoveParam(int prop);

  // The settings that differ from their defaults, in a form that reads back exactly.
  std::string GetConnectionString();
  // The names alone of those settings.
  std::string GetParamNames();
  // Resets every keyword to its default and applies `text`. A failure changes nothing.
  void SetConnectionString(std::string_view text);
  virtual void ResetToDefaults();

  // These three include the nested builder. Pointers last until a table changes.
  const TConnectionStringParam* FindParamByCode(int prop) const;
  const TConnectionStringParam* FindParamByName(std::string_view name) const;
  // Whether a builder of the chain holds the keyword's value for a secret, which no text shows.
  bool IsSecret(const TConnectionStringParam& param) const;
  std::vector<const TConnectionStringParam*> GetAllParams() const;

  int GetCount() const { return static_cast<int>(params_.size()); }
  const TConnectionStringParam& GetItem(int index) const;
  int IndexOfPropCode(int prop) const;
  int IndexOfName(TConnectionStringParamPriotity priority, std::string_view name) const;
  int IndexOfAnyName(std::string_view name) const;

  // Applied to each value as it is read from or printed into a text.
  void SetDecryptMethod(const TDecryptEncryptMethod& method);
  void SetEncryptMethod(const TDecryptEncryptMethod& method);

  void SetExtBuilderClass(TConnectionStringBuilderClass builder_class);
  void SetExtBuilderClassIfChanged(TConnectionStringBuilderClass builder_class);
  void FreeExtBuilder() { SetExtBuilderClass(nullptr); }

  // `value` as it must be written after the equals sign to read back unchanged.
  static std::string QuoteValue(std::string_view value);
  // The characters that a value can hold only inside quotes.
  static constexpr std::string_view GetQuoteChars() { return "\";="; }
  // Whether `text` is one well-formed quoted value.
  static bool IsQuoted(std::string_view text);
  // The value that a quoted text stands for; any other text is returned as it is.
  static std::string UnquoteValue(std::string_view text);

  std::vector<TConnectionStringPair> ParseToList(std::string_view text, bool allow_duplicates);

 protected:
  // True: the keyword is accepted but neither applied, reset nor printed.
  virtual bool IgnoreParam(int /*prop*/) const { return false; }
  // True: the keyword's value is a secret. The base knows the password.
  virtual bool IsSecretParam(int prop) const;
  // True: the pair is dropped. Asked of every pair before any is applied.
  virtual bool IsExtraParam(std::string_view /*name*/, std::string_view /*value*/) { return false; }
  // May refuse a pair, by throwing, as it is parsed.
  virtual void CheckParam(const TConnectionStringPair& /*pair*/) {}
  // Appends whatever `IsExtraParam` took.
  virtual void PrintExtra(std::string& /*result*/, bool /*with_values*/) {}

  virtual Variant GetParamValue(const TConnectionStringParam& param);
  virtual void SetParamValue(const TConnectionStringParam& param, const Variant& value);
  virtual Variant GetDefaultValue(const TConnectionStringParam& param);
  virtual std::string ValueToStr(const TConnectionStringParam& param, const Variant& value);
  virtual Variant StrToValue(const TConnectionStringParam& param, std::string_view text);
  // `shown`: a message may quote the text.
  virtual void ApplyParamValue(const TConnectionStringParam& param, std::string_view text,
                               bool shown);
  virtual void PrintParam(std::string& result, const TConnectionStringParam& param,
                          bool with_values);

 private:
  struct TSetting {
    TConnectionStringBuilder* builder;
    const TConnectionStringParam* param;
    Variant value;
  };

  std::vector<TSetting> SaveSettings();
  static void RestoreSettings(const std::vector<TSetting>& settings);
  std::vector<TConnectionStringBuilder*> Chain();
  std::vector<const TConnectionStringParam*> ActiveParamsByPriority() const;
  bool IsDefault(const TConnectionStringParam& param, std::string_view text);
  std::string Print(bool with_values);
  void RemoveExtraParams(std::vector<TConnectionStringPair>& pairs);
  void ApplyParams(std::vector<TConnectionStringPair>& pairs);

  std::vector<TConnectionStringParam> params_;
  TGetConnectionStringParamMethod get_;
  TSetConnectionStringParamMethod set_;
  TCheckConnectionStringParamDefValueMethod check_default_;
  TDecryptEncryptMethod decrypt_;
  TDecryptEncryptMethod encrypt_;
  TConnectionStringBuilderClass ext_builder_class_ = nullptr;
  std::unique_ptr<TConnectionStringBuilder> ext_builder_;
};

// The base of the drivers' builders.
class TCRConnectionStringBuilder : public TConnectionStringBuilder {
 public:
  using TConnectionStringBuilder::TConnectionStringBuilder;

 protected:
  bool IgnoreParam(int prop) const override;
};

}  // namespace xelvantis
