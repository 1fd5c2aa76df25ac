#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "binding/client/client_codes.h"
#include "runtime/text/bytes.h"

namespace xelvantis {

// One answer of an information reply.
struct TInfoCluster {
  // The value as a signed integer of 0, 1, 2, 4 or 8 bytes; any other length throws. Inline for
  // four, the length of each count that a statement's execution reads.
  int64_t AsInteger() const {
    if (Value.size() == sizeof(int32_t)) [[likely]]
      return LoadLE<int32_t>(Value.data());
    return AsOtherInteger();
  }

  uint8_t Item;
  TByteView Value;

 private:
  int64_t AsOtherInteger() const;
};

// Walks a reply of the client library's information calls: clusters of an item byte, a 16-bit
// length and that many bytes, up to an end mark. It never reads outside the reply, which it
// borrows.
class TInfoReader {
 public:
  explicit TInfoReader(TByteView reply) : rest_(reply) {}

  // Nothing at the end of the reply, and where it is cut short. Inline, as a statement's counts
  // are read after each execution.
  std::optional<TInfoCluster> Next() {
    if (rest_.empty() || rest_[0] == kInfoEnd) return std::nullopt;
    truncated_ = rest_[0] == kInfoTruncated || rest_.size() < kClusterHeaderSize ||
                 LoadLE<uint16_t>(&rest_[1]) > rest_.size() - kClusterHeaderSize;
    if (truncated_) return std::nullopt;
    const TInfoCluster cluster{rest_[0],
                               rest_.subspan(kClusterHeaderSize, LoadLE<uint16_t>(&rest_[1]))};
    rest_ = rest_.subspan(kClusterHeaderSize + cluster.Value.size());
    return cluster;
  }
  // The next cluster of this item.
  std::optional<TInfoCluster> Find(uint8_t item) {
    std::optional<TInfoCluster> cluster = Next();
    while (cluster && cluster->Item != item) cluster = Next();
    return cluster;
  }
  // Steps over `item` when it comes next. For the items that have no length and no value.
  bool SkipMark(uint8_t item);

  // Whether the walk has stopped at a truncation mark or at a length that overruns the reply.
  bool Truncated() const { return truncated_; }

 private:
  // An item byte and a 16-bit length.
  static constexpr size_t kClusterHeaderSize = 3;

  TByteView rest_;
  bool truncated_ = false;
};

// Makes one client call with the reply buffer that it is given, and throws when that fails.
using TInfoCall = std::function<void(int16_t size, uint8_t* reply)>;

// The largest reply buffer that a client call takes.
inline constexpr int16_t kMaxInfoReplySize = INT16_MAX;

// A complete reply. When it does not fit `size` bytes the call is repeated with the largest buffer,
// and when it does not fit that either, "SQL information exception" is thrown.
TBytes QueryInfo(int16_t size, const TInfoCall& call);

// Takes a text with a length byte off the front of `bytes`; nothing when it overruns them.
std::optional<std::string_view> TakeCountedText(TByteView& bytes);

}  // namespace xelvantis
