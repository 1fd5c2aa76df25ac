#pragma once

#include <exception>

#include "runtime/text/bytes.h"

namespace xelvantis {

// The greatest packet_length, and the most that a handler may ask for at once.
inline constexpr int kMaxSshPacketSize = 133120;

// Received bytes that wait to be consumed.
class TDataPacket {
 public:
  // The bytes before this offset are never used for data.
  static constexpr size_t kHeadroom = 4;

  // kHeadroom <= ReadOffset <= WriteOffset <= Data.size()
  TBytes Data = TBytes(0x40800);
  size_t ReadOffset = kHeadroom;
  size_t WriteOffset = kHeadroom;

  bool HasData() const { return ReadOffset < WriteOffset; }
  TByteSpan Unread() { return TByteSpan(Data).subspan(ReadOffset, WriteOffset - ReadOffset); }

  // Makes at least `count` bytes free after WriteOffset, and returns all that are.
  TByteSpan EnsureSpace(size_t count);
  void Append(TByteView bytes);

  // Moves the unread bytes to the front, unless both they and the gain are small.
  void Compact();
};

// The consumer of what a TPlainSocket receives.
class TDataHandler {
 public:
  virtual ~TDataHandler() = default;

  // Consumes what it can. Returns how many more bytes it needs to go on; 0 or less for no wish.
  virtual int ProcessData(TDataPacket& data) = 0;
  virtual void HandleError(const std::exception& error) = 0;
  virtual void Disconnected() = 0;

  // Whether ProcessData has itself reported an error after which nothing more can be read.
  virtual bool Failed() const { return false; }
};

}  // namespace xelvantis
