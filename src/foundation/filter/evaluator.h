#pragma once

#include <functional>
#include <string_view>

#include "foundation/filter/expression.h"

namespace xelvantis {

using TFieldReader = std::function<Variant(const TFieldDesc& field)>;

// The value of an expression. Arithmetic and functions pass Null on; Null equals only Null, and is
// neither less nor more than anything. "=", "<>" and IN take text on their right as a pattern.
Variant Evaluate(const TExpressionNode& node, const TFieldReader& read_field);

// A value taken as a condition, where Null is false.
bool IsTrue(const Variant& value);

// Case-sensitive. "%" and "*" stand for any run of characters and "_" for one; a backslash makes
// any of these, or another backslash, stand for itself.
bool MatchesLike(std::string_view text, std::string_view pattern);

}  // namespace xelvantis
