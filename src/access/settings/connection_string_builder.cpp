/*
 * Turns a connection string into property values and back, reaching the properties only through
 * the `get_` and `set_` callbacks. `params_` maps keywords to property codes, and a nested
 * `ext_builder_` may add more, so lookups, parsing and printing run along the chain from this
 * builder inwards. Setting parses the whole text, saves the current values, resets to defaults,
 * applies the pairs by priority and puts the saved values back if a step fails. Printing lists
 * only what differs from the defaults. Error texts mask names and values that may hold a password.
 */
#include "access/settings/connection_string_builder.h"

#include <algorithm>
#include <utility>

#include "access/prop_codes.h"
#include "access/settings/messages.h"
#include "access/sql/quoting.h"
#include "foundation/base/text/functions.h"
#include "runtime/numbers/number.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

constexpr char kQuote = '"';
constexpr std::string_view kMask = "***";

template <class TItem, class TPredicate>
int IndexWhere(const std::vector<TItem>& items, TPredicate fits) {
  const auto found = std::find_if(items.begin(), items.end(), fits);
  return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

// A name as a message may show it. Anything but plain words, such as a URL, may hold a password,
// and so may any pair after an unquoted password, which a semicolon in it would have cut.
std::string_view ShownName(const TConnectionStringPair& pair) {
  const bool plain = std::all_of(pair.Name.begin(), pair.Name.end(), [](char ch) {
    return IsAsciiLetter(ch) || IsDigit(ch) || ch == ' ' || ch == '_' || ch == '-';
  });
  return plain && !pair.FollowsSecret ? std::string_view(pair.Name) : kMask;
}

// After a forgotten semicolon any value may hold the next pair, and so a password.
bool MayHoldSecret(const TConnectionStringParam& param, std::string_view value) {
  // For an integer, a text such as "12x" may be shown, but "12 Password=y" may not.
  return param.DataType == ptString || value.find('=') != std::string_view::npos;
}

Variant StrToEnum(const TConnectionStringParam& param, std::string_view text) {
  // With the prefix "am" and the name "amBasic", both "amBasic" and "Basic" are found, in any
  // letter case. Text that matches neither way gives the default instead of an error.
  for (const std::string& name : {std::string(text), param.EnumPrefix + std::string(text)}) {
    const int ordinal =
        IndexWhere(param.EnumNames, [&](const std::string& item) { return SameText(item, name); });
    if (ordinal >= 0) return ordinal;
  }
  return param.DefaultValue;
}

std::string EnumToStr(const TConnectionStringParam& param, const Variant& value) {
  if (!value.IsInteger() || value.AsInt64() < 0 || value.AsInt64() >= std::ssize(param.EnumNames)) {
    throw Exception(kValueIsNotEnumeration);
  }
  const std::string& name = param.EnumNames[value.AsInteger()];
  return name.starts_with(param.EnumPrefix) ? name.substr(param.EnumPrefix.size()) : name;
}

std::string PlainText(const TConnectionStringParam& param, const Variant& value) {
  if (value.IsEmpty()) throw Exception(kValueIsEmpty);
  if (value.IsNull()) throw Exception(kValueIsNull);
  if (value.VarType() == varObject) throw Exception(kValueIsUnknown);
  // A string is passed through whatever the declared type, so its content is not checked against
  // the type here.
  if (value.IsString()) return value.AsString();
  const bool is_boolean = value.VarType() == varBoolean;
  switch (param.DataType) {
    case ptInteger:
      if (!value.IsInteger() && !is_boolean) throw Exception(kValueIsNotOrdinal);
      return std::to_string(value.AsInt64());
    case ptBoolean:
      if (!is_boolean) throw Exception(kValueIsNotBoolean);
      return std::string(BoolToStr(value.AsBoolean()));
    case ptString: return value.AsString();
    case ptEnum: return EnumToStr(param, value);
  }
  throw Exception(kUnknownParameterType);
}

}  // namespace

bool TConnectionStringParam::HasName(std::string_view name) const {
  const auto same = [name](const std::string& known) { return SameText(known, name); };
  return same(Name) || std::any_of(Synonyms.begin(), Synonyms.end(), same);
}

TConnectionStringBuilder::TConnectionStringBuilder(
    TGetConnectionStringParamMethod get, TSetConnectionStringParamMethod set,
    TCheckConnectionStringParamDefValueMethod check_default)
    : get_(std::move(get)), set_(std::move(set)), check_default_(std::move(check_default)) {
  Require(get_ && set_, "A connection-string builder needs a getter and a setter");
}

void TConnectionStringBuilder::AddParam(TConnectionStringParamPriotity priority, std::string name,
                                        std::vector<std::string> synonyms, int prop,
                                        TConnectionStringParamType type, Variant default_value,
                                        std::vector<std::string> enum_names,
                                        std::string enum_prefix) {
  AddParamWithValues(priority, std::move(name), std::move(synonyms), prop, type,
                     std::move(default_value), {}, std::move(enum_names), std::move(enum_prefix));
}

void TConnectionStringBuilder::AddParamWithValues(
    TConnectionStringParamPriotity priority, std::string name, std::vector<std::string> synonyms,
    int prop, TConnectionStringParamType type, Variant default_value,
    std::vector<Variant> default_equivalents, std::vector<std::string> enum_names,
    std::string enum_prefix) {
  // A property code that is already known has its entry replaced in place, so `IndexOfPropCode`
  // stays unambiguous and the keyword keeps its place in the list. Adding an entry may move the
  // others, so pointers handed out by `FindParamByCode` and the like must not be kept across this
  // call.
  const int index = IndexOfPropCode(prop);
  (index < 0 ? params_.emplace_back() : params_[index]) =
      TConnectionStringParam{priority,
                             std::move(name),
                             std::move(synonyms),
                             prop,
                             type,
                             std::move(default_value),
                             std::move(default_equivalents),
                             std::move(enum_names),
                             std::move(enum_prefix)};
}

void TConnectionStringBuilder::RemoveParam(int prop) {
  std::erase_if(params_, [prop](const auto& param) { return param.PropCode == prop; });
}

const TConnectionStringParam& TConnectionStringBuilder::GetItem(int index) const {
  CheckListIndex(index, params_.size());
  return params_[index];
}

int TConnectionStringBuilder::IndexOfPropCode(int prop) const {
  return IndexWhere(params_, [prop](const auto& param) { return param.PropCode == prop; });
}

int TConnectionStringBuilder::IndexOfName(TConnectionStringParamPriotity priority,
                                          std::string_view name) const {
  return IndexWhere(params_, [&](const auto& param) {
    return param.Priority == priority && param.HasName(name);
  });
}

int TConnectionStringBuilder::IndexOfAnyName(std::string_view name) const {
  return IndexWhere(params_, [name](const auto& param) { return param.HasName(name); });
}

// A keyword of this builder hides one with the same code further in. Null means that no builder in
// the chain has it.
const TConnectionStringParam* TConnectionStringBuilder::FindParamByCode(int prop) const {
  if (const int index = IndexOfPropCode(prop); index >= 0) return &params_[index];
  return ext_builder_ ? ext_builder_->FindParamByCode(prop) : nullptr;
}

bool TConnectionStringBuilder::IsSecret(const TConnectionStringParam& param) const {
  // Any builder from here inwards can mark the code secret, even for a keyword that another one
  // declares.
  for (const auto* builder = this; builder; builder = builder->ext_builder_.get()) {
    if (builder->IsSecretParam(param.PropCode)) return true;
  }
  return false;
}

bool TConnectionStringBuilder::IsSecretParam(int prop) const { return prop == prPassword; }

const TConnectionStringParam* TConnectionStringBuilder::FindParamByName(
    std::string_view name) const {
  if (const int index = IndexOfAnyName(name); index >= 0) return &params_[index];
  return ext_builder_ ? ext_builder_->FindParamByName(name) : nullptr;
}

std::vector<const TConnectionStringParam*> TConnectionStringBuilder::GetAllParams() const {
  std::vector<const TConnectionStringParam*> all;
  for (const auto* builder = this; builder; builder = builder->ext_builder_.get()) {
    for (const TConnectionStringParam& param : builder->params_) all.push_back(&param);
  }
  return all;
}

void TConnectionStringBuilder::SetDecryptMethod(const TDecryptEncryptMethod& method) {
  for (auto* builder : Chain()) builder->decrypt_ = method;
}

void TConnectionStringBuilder::SetEncryptMethod(const TDecryptEncryptMethod& method) {
  for (auto* builder : Chain()) builder->encrypt_ = method;
}

void TConnectionStringBuilder::SetExtBuilderClass(TConnectionStringBuilderClass builder_class) {
  // The nested builder shares the callbacks, so both work on the same properties. A null class
  // removes it.
  ext_builder_ = builder_class ? builder_class(get_, set_) : nullptr;
  ext_builder_class_ = builder_class;
  if (!ext_builder_) return;
  // The constructor was given the getter and setter alone, so the rest is handed on here; the two
  // Set calls also reach builders nested further in.
  ext_builder_->check_default_ = check_default_;
  ext_builder_->SetDecryptMethod(decrypt_);
  ext_builder_->SetEncryptMethod(encrypt_);
}

void TConnectionStringBuilder::SetExtBuilderClassIfChanged(
    TConnectionStringBuilderClass builder_class) {
  if (builder_class != ext_builder_class_) SetExtBuilderClass(builder_class);
}

// This builder, then the nested ones.
std::vector<TConnectionStringBuilder*> TConnectionStringBuilder::Chain() {
  std::vector<TConnectionStringBuilder*> chain;
  for (auto* builder = this; builder; builder = builder->ext_builder_.get()) {
    chain.push_back(builder);
  }
  return chain;
}

std::vector<const TConnectionStringParam*> TConnectionStringBuilder::ActiveParamsByPriority()
    const {
  std::vector<const TConnectionStringParam*> active;
  // Within one priority the order of `params_` holds. `ApplyParams` also starts at the highest
  // priority, so within each builder a restore writes the settings in the same order of priority
  // as a normal change.
  for (int priority = ppHighest; priority >= ppLowest; --priority) {
    for (const TConnectionStringParam& param : params_) {
      if (param.Priority == priority && !IgnoreParam(param.PropCode)) active.push_back(&param);
    }
  }
  return active;
}

std::string TConnectionStringBuilder::QuoteValue(std::string_view value) {
  // Blanks at either end call for quotes: " a" trims from 2 characters to 1. An empty value stays
  // unquoted.
  const bool plain = value.find_first_of(GetQuoteChars()) == std::string_view::npos &&
                     Trim(value).size() == value.size();
  return plain ? std::string(value) : QuotedStr(value, kQuote);
}

bool TConnectionStringBuilder::IsQuoted(std::string_view text) {
  return IsQuotedWith(text, kQuote, kQuote);
}

std::string TConnectionStringBuilder::UnquoteValue(std::string_view text) {
  return IsQuoted(text) ? DequoteStr(text, kQuote) : std::string(text);
}

Variant TConnectionStringBuilder::GetParamValue(const TConnectionStringParam& param) {
  return get_(param.PropCode);
}

void TConnectionStringBuilder::SetParamValue(const TConnectionStringParam& param,
                                             const Variant& value) {
  set_(param.PropCode, value);
}

Variant TConnectionStringBuilder::GetDefaultValue(const TConnectionStringParam& param) {
  // A copy, so the callback can adjust the default for one call without changing the keyword's
  // entry.
  Variant value = param.DefaultValue;
  if (check_default_) check_default_(param.PropCode, value);
  return value;
}

Variant TConnectionStringBuilder::StrToValue(const TConnectionStringParam& param,
                                             std::string_view text) {
  // Decryption comes before the conversion, the reverse of `ValueToStr`, which makes the text and
  // then encrypts it.
  std::string plain = decrypt_ ? decrypt_(param.PropCode, text) : std::string(text);
  switch (param.DataType) {
    case ptInteger: return StrToInt(plain);
    case ptBoolean: return StrToBool(plain);
    case ptString: return plain;
    case ptEnum: return StrToEnum(param, plain);
  }
  throw Exception(kUnknownParameterType);
}

std::string TConnectionStringBuilder::ValueToStr(const TConnectionStringParam& param,
                                                 const Variant& value) {
  std::string text = PlainText(param, value);
  return encrypt_ ? encrypt_(param.PropCode, text) : text;
}

void TConnectionStringBuilder::ResetToDefaults() {
  for (const TConnectionStringParam& param : params_) {
    const Variant value = GetDefaultValue(param);
    // A null default means there is nothing to reset to, so the property keeps its present value.
    if (!IgnoreParam(param.PropCode) && !value.IsNull()) SetParamValue(param, value);
  }
}

std::vector<TConnectionStringPair> TConnectionStringBuilder::ParseToList(std::string_view text,
                                                                         bool allow_duplicates) {
  std::vector<TConnectionStringPair> pairs;
  // The keyword of each pair, null for an unknown name: two names of one keyword are one setting,
  // unless one of them names a pair that is dropped.
  std::vector<const TConnectionStringParam*> params;
  std::vector<bool> extras;
  bool after_secret = false;
  const std::vector<TConnectionStringBuilder*> chain = Chain();
  TConnectionStringParser parser(text);
  while (auto pair = parser.GetNext()) {
    CheckParam(*pair);
    // Uses the flag as the earlier pairs left it; it is raised below, after this pair is judged,
    // so the first secret's own pair is not marked.
    pair->FollowsSecret = after_secret;
    const TConnectionStringParam* param = FindParamByName(pair->Name);
    // Asked of the whole chain, because `SetConnectionString` lets each builder drop its extra
    // pairs before a pair is applied.
    const bool extra = std::any_of(chain.begin(), chain.end(), [&](auto* builder) {
      return builder->IsExtraParam(pair->Name, pair->Value);
    });
    const auto same_setting = [&](size_t index) {
      // If Host is a synonym of Server, "Server=a;Host=b" counts as a repeat although the names
      // differ. The same name twice is a repeat even for a dropped pair.
      return SameText(pairs[index].Name, pair->Name) ||
             (param && params[index] == param && !extra && !extras[index]);
    };
    for (size_t index = 0; !allow_duplicates && index < pairs.size(); ++index) {
      if (same_setting(index)) {
        throw EConnectionStringError(Format(kConnectParamAddedTwice, ShownName(*pair)));
      }
    }
    // Stays set to the end of the text once raised. A quoted secret does not raise it, since the
    // quotes mark where it ends.
    after_secret = after_secret || (param && !pair->Quoted && IsSecret(*param));
    pairs.push_back(*std::move(pair));
    params.push_back(param);
    extras.push_back(extra);
  }
  return pairs;
}

void TConnectionStringBuilder::SetConnectionString(std::string_view text) {
  if (text == GetConnectionString()) return;
  // Parsing comes before the first change, so a malformed or repeated pair needs no restoring.
  std::vector<TConnectionStringPair> pairs = ParseToList(text, /*allow_duplicates=*/false);
  const std::vector<TConnectionStringBuilder*> chain = Chain();
  const std::vector<TSetting> old_settings = SaveSettings();
  try {
    // Inner builders go first, so where two share a property, the default of the outer one is the
    // one that stays.
    std::for_each(chain.rbegin(), chain.rend(), [](auto* builder) { builder->ResetToDefaults(); });
    // All builders drop their extras before one applies anything; otherwise an extra pair could be
    // taken for a keyword by another builder.
    for (auto* builder : chain) builder->RemoveExtraParams(pairs);
    for (auto* builder : chain) builder->ApplyParams(pairs);
    // Each builder has removed the pairs it knows, so the remainder is unknown to all. With
    // "Server=a;Foo=1" and only Server known, Server is already set when Foo is reported, and the
    // handler below takes it back.
    if (!pairs.empty()) {
      throw EConnectionStringError(Format(kConnectParamNameUnknown, ShownName(pairs[0])));
    }
  } catch (...) {
    RestoreSettings(old_settings);
    throw;
  }
}

std::vector<TConnectionStringBuilder::TSetting> TConnectionStringBuilder::SaveSettings() {
  std::vector<TSetting> settings;
  for (auto* builder : Chain()) {
    for (const TConnectionStringParam* param : builder->ActiveParamsByPriority()) {
      // Holds pointers to the builder and its keyword, so neither may be replaced before
      // `RestoreSettings` has run. Ignored keywords are not saved, as they are not changed either.
      settings.push_back({builder, param, builder->GetParamValue(*param)});
    }
  }
  return settings;
}

void TConnectionStringBuilder::RestoreSettings(const std::vector<TSetting>& settings) {
  for (const TSetting& setting : settings) {
    try {
      // Null is not written back, just as a reset does not write it. Each setting has its own try,
      // so one failure does not stop the rest.
      if (!setting.value.IsNull()) setting.builder->SetParamValue(*setting.param, setting.value);
    } catch (const std::exception&) {
      // The caller needs the error that made this necessary, and the other settings back.
    }
  }
}

void TConnectionStringBuilder::RemoveExtraParams(std::vector<TConnectionStringPair>& pairs) {
  std::erase_if(pairs, [this](const auto& pair) { return IsExtraParam(pair.Name, pair.Value); });
}

// Applies, and removes from `pairs`, those that name a keyword of this builder.
void TConnectionStringBuilder::ApplyParams(std::vector<TConnectionStringPair>& pairs) {
  // Priority decides, not the order of the text: in "A=1;B=2" with B at `ppHighest` and A at
  // `ppNormal`, B is set first.
  for (const auto priority : {ppHighest, ppHigh, ppNormal, ppLow, ppLowest}) {
    for (auto pair = pairs.begin(); pair != pairs.end();) {
      const int index = IndexOfName(priority, pair->Name);
      if (index < 0) {
        ++pair;
        continue;
      }
      const TConnectionStringParam& param = params_[index];
      // An ignored keyword is known, so its pair is removed without effect and is not reported as
      // unknown.
      if (!IgnoreParam(param.PropCode)) {
        ApplyParamValue(param, pair->Value, /*shown=*/!pair->FollowsSecret);
      }
      pair = pairs.erase(pair);
    }
  }
}

void TConnectionStringBuilder::ApplyParamValue(const TConnectionStringParam& param,
                                               std::string_view text, bool shown) {
  try {
    SetParamValue(param, StrToValue(param, text));
  } catch (const EConnectionStringError&) {
    throw;
  } catch (const std::exception& error) {
    // An empty text has nothing to hide, and replacing it in the message would have nothing to
    // search for. Otherwise the text is masked in the inner error as well, which may quote the
    // value.
    const bool hide = !text.empty() && (!shown || MayHoldSecret(param, text));
    throw EConnectionStringError(
        Format(kInvalidConnectParamValue, param.Name, hide ? kMask : text,
               hide ? ReplaceAll(error.what(), text, kMask) : std::string(error.what())));
  }
}

std::string TConnectionStringBuilder::GetConnectionString() { return Print(/*with_values=*/true); }

std::string TConnectionStringBuilder::GetParamNames() { return Print(/*with_values=*/false); }

std::string TConnectionStringBuilder::Print(bool with_values) {
  std::string result;
  const std::vector<TConnectionStringBuilder*> chain = Chain();
  for (auto* builder : chain) {
    for (const TConnectionStringParam* param : builder->ActiveParamsByPriority()) {
      try {
        builder->PrintParam(result, *param, with_values);
      } catch (const EConnectionStringError&) {
        throw;
      } catch (const std::exception& error) {
        throw EConnectionStringError(Format(kConnectParamInternalError, param->Name, error.what()));
      }
    }
  }
  // Extras follow the keywords of all builders, so the chain is walked twice.
  for (auto* builder : chain) builder->PrintExtra(result, with_values);
  return result;
}

void TConnectionStringBuilder::PrintParam(std::string& result, const TConnectionStringParam& param,
                                          bool with_values) {
  const Variant value = GetParamValue(param);
  if (value.IsNull()) return;
  // Without this an unset number could be printed as "Port=", since `PlainText` passes strings
  // through.
  if (param.DataType != ptString && value.IsString() && value.AsString().empty()) return;
  const std::string text = ValueToStr(param, value);
  // Compared as text, after any encryption, the form in which `IsDefault` prints the defaults too.
  if (IsDefault(param, text)) return;

  // `result` is shared by the chain, so only the first setting printed goes without a separator,
  // as in "Server=a;Port=5".
  if (!result.empty()) result += ';';
  result += param.Name;
  if (with_values) result.append("=").append(QuoteValue(text));
}

bool TConnectionStringBuilder::IsDefault(const TConnectionStringParam& param,
                                         std::string_view text) {
  const Variant default_value = GetDefaultValue(param);
  if (default_value.IsNull()) return false;
  // A default of 15 held as a number and a value of "15" held as a string have the same plain
  // text, so the type they are held in makes no difference.
  const auto prints_so = [&](const Variant& value) { return ValueToStr(param, value) == text; };
  return prints_so(default_value) ||
         std::any_of(param.DefaultEquivalents.begin(), param.DefaultEquivalents.end(), prints_so);
}

// Keywords under this code are accepted in the text but neither set, reset nor printed.
bool TCRConnectionStringBuilder::IgnoreParam(int prop) const { return prop == prIgnoredParam; }

}  // namespace xelvantis
