/*
 * Keeps the throwing and message formatting out of the inline checks that call these functions.
 */
#include "runtime/errors/exception.h"

#include "runtime/format/format.h"
#include "runtime/messages.h"

namespace xelvantis {

void RaiseAssertionFailed(std::string_view message) { throw EAssertionFailed(message); }

void RaiseListIndexError(long long index) { throw EListError(Format(kListIndexError, index)); }

}  // namespace xelvantis
