#pragma once

#include <cstddef>

namespace xelvantis {

// Marks for valgrind's memcheck, which the constant-time checks turn on. A secret that the code
// draws or reads itself, such as a nonce, a blinding factor or the numbers of a private key, then
// counts as undefined, so that memcheck reports each branch or memory index that depends on it; a
// value that is public by design, such as a signature or the outcome of a check, is made defined
// again before it is used so. Until they are turned on, and outside valgrind, they do nothing.
void SetSecretMarks(bool on);
void MarkAsSecret(const void* data, size_t size);
void MarkAsPublic(const void* data, size_t size);

}  // namespace xelvantis
