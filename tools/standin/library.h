#pragma once

// What the stand-in needs of libfbclient and of the linker without Firebird's header.

namespace standin {

// The function `name` of libfbclient, which is opened on first use. Ends the process when the
// library or the function is missing: the stand-in has no other way to report that.
void* FirebirdSymbol(const char* name);

}  // namespace standin

// Exports a function that Firebird does not declare.
#define EXPORT extern "C" __attribute__((visibility("default")))
