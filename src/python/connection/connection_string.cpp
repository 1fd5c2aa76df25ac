/*
 * Adds the Python layer's keywords to those of the base builder, and produces connection strings
 * for other code to open or display. MaskSecrets takes a string apart and DictToConnectString puts
 * one together from a dict; both form their output with Pair, which quotes the value but not the
 * name, and join the pairs with semicolons. Malformed text ends as stars in the first, while bad
 * keywords throw EConnectionStringError in the second.
 */
#include "python/connection/connection_string.h"

#include <algorithm>
#include <vector>

#include "access/connection/connection.h"
#include "binding/connection/connection_string_builder.h"
#include "binding/prop_codes.h"
#include "python/messages.h"
#include "python/values/sequence.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

constexpr char kMask[] = "***";

std::string Pair(std::string_view name, std::string_view value) {
  return std::string(name) + "=" + TConnectionStringBuilder::QuoteValue(value);
}

}  // namespace

TPythonConnectionStringBuilder::TPythonConnectionStringBuilder(TGetConnectionStringParamMethod get,
                                                               TSetConnectionStringParamMethod set)
    : TConnectionStringBuilder(std::move(get), std::move(set)) {
  // The connection reads the two switches itself: text that is no boolean means the default.
  AddParam(ppLow, "DisablePooling", {"disable_pooling"}, prPyDisablePooling, ptString, "False");
  AddParam(ppLow, "PoolId", {"pool_id"}, prPyPoolId, ptInteger, 0);
  AddParam(ppNormal, "Autocommit", {}, prPyAutocommit, ptString, "True");
  AddParam(ppNormal, "TimeKind", {}, prTimeKind, ptEnum, tkLocal, {"tkLocal", "tkUTC"}, "tk");
  SetExtBuilderClass(ClassOf<TXVCConnectionStringBuilder>);
}

bool TPythonConnectionStringBuilder::IsExtraParam(std::string_view name, std::string_view value) {
  // The name is upper-cased before the comparison, so an empty "host" matches HOST. A listed name
  // that has a value gives false.
  constexpr std::string_view kNames[] = {"DSN", "HOST", "PORT", "USER", "PASSWORD", "DATABASE"};
  return value.empty() && std::count(std::begin(kNames), std::end(kNames), UpperCase(name)) > 0;
}

std::string TPythonConnectionStringBuilder::MaskSecrets(std::string_view text) {
  // This instance only looks up keywords, so its accessors are stubs with no connection behind
  // them.
  const TPythonConnectionStringBuilder keywords([](int) { return Variant(); },
                                                [](int, const Variant&) {});
  std::vector<std::string> pairs;
  bool masked = false;
  try {
    TConnectionStringParser parser(text);
    while (const auto pair = parser.GetNext()) {
      // An unknown name may be a misspelt "Password".
      const TConnectionStringParam* param = keywords.FindParamByName(pair->Name);
      const bool secret = !pair->Value.empty() && (!param || keywords.IsSecret(*param));
      pairs.push_back(Pair(pair->Name, secret ? kMask : pair->Value));
      masked |= secret;
    }
  } catch (const EConnectionStringError&) {
    return kMask;
  }
  // The rebuilt pairs are used only if something was masked; otherwise the caller gets the text as
  // it was written, with its own spacing and quoting.
  return masked ? Join(pairs, ";") : std::string(text);
}

std::string DictToConnectString(PyObject* keywords) {
  const TPythonSequence entries(keywords);
  std::vector<std::string> pairs;
  for (size_t index = 0; index < entries.Keys().size(); ++index) {
    const std::string_view name = PyToString(entries.Keys()[index].Get());
    // Pair leaves the name unquoted, so a separator in it would move the pair's borders: a keyword
    // "a;b" would read as two entries.
    if (name.find_first_of(";=") != name.npos) throw EConnectionStringError(SInvalidKeyword);
    // Any object is accepted through its str(), so the integer 5 becomes "5".
    const PyRef value = PyRef::Own(PyObject_Str(entries.Items()[index].Get()));
    pairs.push_back(Pair(name, PyToString(value.Get())));
    // The client library and the loader would read a path only as far as that.
    if (pairs.back().find('\0') != std::string::npos) throw EConnectionStringError(SZeroInKeyword);
  }
  return Join(pairs, ";");
}

}  // namespace xelvantis
