#include "firebird.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace standin {

void* FirebirdSymbol(const char* name) {
  static void* const library = dlopen("libfbclient.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (void* symbol = library ? dlsym(library, name) : nullptr) return symbol;
  std::fprintf(stderr, "The stand-in needs %s of libfbclient.so.2 (package libfbclient2)\n", name);
  std::abort();
}

}  // namespace standin
