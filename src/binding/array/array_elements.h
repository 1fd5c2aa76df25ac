#pragma once

#include <span>

#include "binding/array/array_desc.h"
#include "runtime/text/bytes.h"
#include "runtime/variant/variant.h"

// The elements of a slice buffer. Every descriptor here is a normalised one.
namespace xelvantis {

// Null for an element type that has no conversion. Fixed text comes at its full length.
Variant DecodeElement(const TArrayDesc& desc, const uint8_t* element);
TVariantArray DecodeElements(const TArrayDesc& desc, TByteView elements);

// Overwrites the first elements with `values`. Text is cut to the element's length and padded with
// zeros; a value that does not convert, or a number out of range, throws.
void EncodeElements(const TArrayDesc& desc, std::span<const Variant> values, TByteSpan elements);

// Copy between the elements of a whole array and the dense buffer of one of its slices.
TBytes GatherSlice(const TArrayDesc& whole, TByteView elements, const TArrayDesc& slice);
void ScatterSlice(const TArrayDesc& slice, TByteView dense, const TArrayDesc& whole,
                  TByteSpan elements);

}  // namespace xelvantis
