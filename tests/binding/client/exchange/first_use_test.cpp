/*
 * Runs the first use of the type list, the converter manager and the character sets through the
 * fork helper, each as a function that returns whether the table it found was whole.
 */
#include <gtest/gtest.h>

#include "binding/client/exchange/charset_codec.h"
#include "binding/data_types.h"
#include "support/first_use_forks.h"
#include "typemap/db_type_infos.h"

namespace xelvantis {
namespace {

bool RegisterTheTypes() {
  RegisterDBTypeInfos();
  // Every type from the first to the last but arrays, each once.
  const TDBTypeInfo* integer = DBTypeInfos().FindTypeInfo(xvcInteger);
  // The difference is one less than the inclusive count, which leaves out arrays.
  return DBTypeInfos().Count() == xvcTimeStampTZEx - xvcBoolean && integer != nullptr &&
         integer->Name == "Integer";
}

bool FindCharsets() {
  for (int i = 0; i < 2000; ++i) {
    if (TCharsetCodec::Find(i % 2 == 0 ? 52 : 53) == nullptr) return false;
  }
  std::string out;
  // Decode returns nothing on success, hence the negation.
  return !TCharsetCodec::Find(52)->Decode("\xC6", out) && out == "\u0416";
}

const test::TFirstUseRow kFirstUses[] = {
    {"the database's types", RegisterTheTypes},
    {"the converters of the database's types",
     [] { return XVCConverterManager().GetDBTypeBase() == xvcBase; }},
    {"the character sets", FindCharsets},
};

TEST(FirstUse, ServesTheForksOfAProcessMakingItsClientTables) {
  test::ExpectForksServeFirstUses(kFirstUses);
}

}  // namespace
}  // namespace xelvantis
