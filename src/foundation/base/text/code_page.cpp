/*
 * Derives a legacy Windows code page from the LANG environment variable. The locale name is put in
 * lower case, cut down to a key and looked up in a fixed table, with a default for languages that
 * the table lacks.
 */
#include "foundation/base/text/code_page.h"

#include <cstdlib>
#include <string_view>

#include "runtime/text/text.h"

namespace xelvantis {
namespace {

constexpr int kWestern = 1252;
constexpr int kSimplifiedChinese = 936;

struct TLanguage {
  std::string_view Name;
  int CodePage;
};

// Chinese goes by language and territory, everything else by language alone.
constexpr TLanguage kLanguages[] = {
    {"ar", 1256},      {"az-cyrl", 1251}, {"az-latn", 1254}, {"be", 1251},      {"bg", 1251},
    {"cs", 1250},      {"el", 1253},      {"et", 1257},      {"fa", 1256},      {"he", 1255},
    {"hr", 1250},      {"hu", 1250},      {"ja", 932},       {"kk", 1251},      {"ko", 949},
    {"lt", 1257},      {"lv", 1257},      {"mk", 1251},      {"pa-arab", 1256}, {"pl", 1250},
    {"ro", 1250},      {"ru", 1251},      {"sk", 1250},      {"sl", 1250},      {"sq", 1250},
    {"sr-cyrl", 1251}, {"sr-latn", 1250}, {"th", 874},       {"tr", 1254},      {"uk", 1251},
    {"ur", 1256},      {"uz-arab", 1256}, {"uz-cyrl", 1251}, {"uz-latn", 1254}, {"vi", 1258},
    {"zh_hk", 950},    {"zh_mo", 950},    {"zh_tw", 950}};

}  // namespace

std::string GetLocaleName() {
  const char* lang = std::getenv("LANG");
  std::string name = lang ? lang : "en_US";
  // "de_DE.ISO-8859-1@euro" becomes "de_DE.utf8": everything from the dot on goes, the modifier
  // included. A name without a dot is returned unchanged.
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return name;
  return name.substr(0, dot) + ".utf8";
}

int GetAnsiCodePage() {
  const std::string name = LowerCase(GetLocaleName());
  const bool chinese = name.starts_with("zh");
  // "pl_PL.utf8" gives the key "pl" and so 1250. A name without the character searched for is kept
  // whole, as find then returns npos.
  const std::string key = name.substr(0, name.find(chinese ? '@' : '_'));
  for (const TLanguage& language : kLanguages) {
    if (language.Name == key) return language.CodePage;
  }
  // "de_DE.utf8" ends here with 1252, since "de" is not in the table.
  return chinese ? kSimplifiedChinese : kWestern;
}

}  // namespace xelvantis
