/*
 * Holds fixed error texts, among them those that the pipe and its buffer throw when calls come in
 * the wrong order or a position cannot be accepted.
 */
#pragma once

#include <string_view>

namespace xelvantis {

inline constexpr std::string_view kDestinationTooShort = "Destination too short";
inline constexpr std::string_view kPositionOutOfRange = "Position out of range";
inline constexpr std::string_view kEndPositionNotReached =
    "End position was not reached during enumeration";
inline constexpr std::string_view kStreamIsReadOnly = "The stream is read-only";
inline constexpr std::string_view kStreamIsWriteOnly = "The stream is write-only";

inline constexpr std::string_view kNoWritingAllowed =
    "Writing is not allowed after writer was completed";
inline constexpr std::string_view kNoReadingAllowed =
    "Reading is not allowed after reader was completed";
inline constexpr std::string_view kExaminedBeforeConsumed =
    "The examined position must be greater than or equal to the consumed position";
// Also the text for an examined position beyond the last committed byte, since one check covers
// both ends of the range.
inline constexpr std::string_view kExaminedBeforePrevious =
    "The examined position cannot be less than the previously examined position";
// Used both when the position's segment is not in the chain and when a consumed position lies
// outside the committed bytes.
inline constexpr std::string_view kAdvancedPastPosition =
    "The PipeReader has already advanced past the provided position";
inline constexpr std::string_view kReadingInProgress = "Reading is already in progress";
inline constexpr std::string_view kNoReadToComplete = "No reading operation to complete";
inline constexpr std::string_view kAwaiterNotCompleted =
    "Can not GetResult unless awaiter is completed";
inline constexpr std::string_view kResetBeforeCompletion =
    "Both reader and writer has to be completed to be able to reset the pipe";

}  // namespace xelvantis
