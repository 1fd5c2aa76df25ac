#pragma once

#include "runtime/text/bytes.h"
#include "typemap/convert_info.h"

// TDataConverters holds the converters and the routines that they share.
namespace xelvantis::TDataConverters {

// The nearest value that could be had, and what was lost on the way to it.
template <class T>
struct TChecked {
  T Value{};
  TConvertStatus Status = csSuccess;
};

inline bool MayWrite(TConvertStatus status, const TConvertInfo& info) {
  return status == csSuccess || info.IgnoreErrors;
}

// Stores a fixed-size value, unless it came with a problem that the caller does not tolerate.
template <class T>
TConvertStatus Deliver(const TChecked<T>& checked, const TConvertInfo& info) {
  if (MayWrite(checked.Status, info)) Store(info.Dest, checked.Value);
  return checked.Status;
}

constexpr TConvertStatus FirstProblem(TConvertStatus first, TConvertStatus second) {
  return first != csSuccess ? first : second;
}

// Runs the step that follows one with `status`, if it may write, and reports the earlier problem.
template <class Step>
TConvertStatus Proceed(TConvertStatus status, const TConvertInfo& info, Step step) {
  return MayWrite(status, info) ? FirstProblem(status, step()) : status;
}

}  // namespace xelvantis::TDataConverters
