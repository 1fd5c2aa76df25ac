#pragma once

#include <deque>

#include "foundation/filter/condition.h"

namespace xelvantis {

// Parses the condition's text into `nodes`, and returns the root. An expression so deep or so
// repetitive that evaluating it could exhaust the stack or never end counts as a syntax error.
TExpressionNode* ParseExpression(TCondition& condition, std::deque<TExpressionNode>& nodes);

}  // namespace xelvantis
