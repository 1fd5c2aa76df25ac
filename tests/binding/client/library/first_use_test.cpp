#include <gtest/gtest.h>

#include "binding/client/exchange/time_zones.h"
#include "binding/client/library/gds.h"
#include "binding/client/library/oo_api.h"
#include "binding/database_test_base.h"
#include "support/first_use_forks.h"

namespace xelvantis {
namespace {

const std::string kClient = test::LibraryOf(test::Client::kFirebird);

// Another thread binds the client library and uses it while the process forks; the child finds
// the library, or binds it, and uses it. The C library's loader is not for forking in the middle
// of a load, so the files are mapped before.
bool BindAndUseTheClient() {
  TGDS& library = GDSList().GetGDS("", kClient);
  int connection = 0;
  for (int i = 0; i < 2000; ++i) {
    library.RegisterConnection([] {}, &connection);
    library.UnregisterConnection(&connection);
  }
  if (const TTimeZoneUtils* zones = library.OOApi().TimeZoneUtils()) {
    for (int i = 0; i < 2000; ++i) zones->TimeZoneNamesLoaded();
  }
  return library.ClientVersion().IsFirebird;
}

// Has the library and all that it loads mapped, through a list of its own, which stays.
void MapTheClient() { (new TGDSList)->GetGDS(kClient).OOApi(); }

// The table of event watchers has no row: a watcher is made with the client library's event
// block, which the library allocates under a lock of its own, and a child forked while another
// thread holds that lock waits for it for ever, whatever this library does.
const test::TFirstUseRow kFirstUses[] = {
    {"the loaded client libraries", BindAndUseTheClient, MapTheClient},
};

TEST(FirstUse, ServesTheForksOfAProcessLoadingItsClient) {
  test::ExpectForksServeFirstUses(kFirstUses);
}

}  // namespace
}  // namespace xelvantis
