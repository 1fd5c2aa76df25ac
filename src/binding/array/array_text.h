#pragma once

#include <string>
#include <string_view>

#include "binding/array/xvc_array.h"

// The text form of a whole array: a level of brackets for each dimension, as in ((1; 2), (3; 4)) or
// ('a'; 'it''s').
namespace xelvantis::TXVCArrayUtils {

// Appends the array to `text`.
void ArrayToText(TCustomXVCArray& array, std::string& text);

// Stores the values of `text` from the first element on, whatever its brackets, and keeps the
// elements after them. A value of the wrong kind, or one too many, throws and changes nothing.
void TextToArray(TCustomXVCArray& array, std::string_view text);

inline void SetArrayDesc(TCustomXVCArray& array, const TArrayDesc& desc) { array.SetDesc(desc); }
// Only for reading: a new identifier must go through SetArrayID, which drops the old elements.
inline const ISC_QUAD* GetArrayIDAddress(const TCustomXVCArray& array) {
  return &array.GetArrayID();
}

}  // namespace xelvantis::TXVCArrayUtils
