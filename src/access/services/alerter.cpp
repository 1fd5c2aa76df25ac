/*
 * Supplies the base property access of an alerter: writing accepts one code without storing it,
 * and reading must be overridden.
 */
#include "access/services/alerter.h"

#include "access/prop_codes.h"
#include "runtime/errors/not_overridden.h"

namespace xelvantis {

void TCRAlerter::SetProp(int prop, const Variant& /*value*/) {
  if (prop != prAutoCommit) RaiseInvalidProp("TCRAlerter.SetProp", prop);
}

Variant TCRAlerter::GetProp(int /*prop*/) { RaiseFunctionNotOverridden("TCRAlerter.GetProp"); }

}  // namespace xelvantis
