/*
 * Holds error texts as constants, the first with two %s placeholders.
 */
#pragma once

namespace xelvantis {

inline constexpr char kCannotCreateFolder[] = "Cannot create folder \"%s\". %s";
inline constexpr char kOperationNotImplemented[] = "Operation is not implemented";

}  // namespace xelvantis
