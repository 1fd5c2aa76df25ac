#pragma once

#include <cstdint>
#include <string_view>

// The names and numbers of the JSON hub protocol and its handshake.
namespace xelvantis::hub_members {

enum TMessageType : int32_t {
  kInvocation = 1,
  kStreamItem = 2,
  kCompletion = 3,
  kStreamInvocation = 4,
  kCancelInvocation = 5,
  kPing = 6,
  kClose = 7,
};

// Stands for a "type" or "version" that was not given.
inline constexpr int32_t kAbsent = -1;

inline constexpr std::string_view kArguments = "arguments";
inline constexpr std::string_view kError = "error";
inline constexpr std::string_view kHeaders = "headers";
inline constexpr std::string_view kInvocationId = "invocationId";
inline constexpr std::string_view kItem = "item";
inline constexpr std::string_view kMinorVersion = "minorVersion";
inline constexpr std::string_view kProtocol = "protocol";
inline constexpr std::string_view kResult = "result";
inline constexpr std::string_view kStreamIds = "streamIds";
inline constexpr std::string_view kTarget = "target";
inline constexpr std::string_view kType = "type";
inline constexpr std::string_view kVersion = "version";

}  // namespace xelvantis::hub_members
