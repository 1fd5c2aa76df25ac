#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "crypto/cipher/symmetric_algorithm.h"
#include "crypto/hash/hash_algorithm.h"
#include "crypto/random/system_random.h"
#include "security/core/support/compression.h"
#include "security/tls/ssh/data_handler.h"

namespace xelvantis {

class TPlainSocket;

// One direction of the SSH binary packet protocol (RFC 4253, section 6). It starts in the clear at
// sequence number 0; protection may be switched between any two packets.
class TSsh2Packet {
 public:
  // The ciphers are keyed, and any of the three may be null:
  //
  //   encrypt-and-MAC     (cipher, null, mac, false)
  //   encrypt-then-MAC    (cipher, null, mac, true)
  //   AES-GCM, RFC 5647   (cipher in cmGCM, null, null, true)
  //   ChaCha20-Poly1305   (length cipher, payload cipher, null, true)
  void SetCipher(std::unique_ptr<ICryptoTransform> cipher,
                 std::unique_ptr<ICryptoTransform> second_cipher,
                 std::unique_ptr<IHashTransform> mac, bool encrypt_then_mac);
  void SetCompression(std::unique_ptr<IScCompression> compression) {
    compression_ = std::move(compression);
  }

  // Builds the next packet, which Wire shows and Send writes.
  void Encode(TByteView payload, IScRandom& random);
  TByteView Wire() const { return buffer_; }
  void Send(TPlainSocket& socket) const;

  // Takes one packet out of `data`, which it decrypts in place, and makes it the Payload. Otherwise
  // `needed` is how many more bytes must come first. After an EScError the direction is out of
  // step for good.
  bool TryDecode(TDataPacket& data, int& needed);
  TByteView Payload() const { return buffer_; }

  // After Encode, packet_length; after TryDecode, the size of the payload.
  size_t PacketLength() const { return packet_length_; }
  uint32_t SequenceNumber() const { return sequence_number_; }
  size_t GetMACSize() const;

 private:
  enum TScheme { kEncryptAndMac, kEncryptThenMac, kGcm, kChaChaPoly };
  static constexpr size_t kLengthSize = sizeof(uint32_t);

  size_t BlockSize() const;
  // How many bytes of the length field count towards the blocks.
  size_t AlignedLengthSize() const { return scheme_ == kEncryptAndMac ? kLengthSize : 0; }
  // The bytes that must be at hand to learn a packet's length.
  size_t FirstPieceSize() const;
  void RestartStream(ICryptoTransform& cipher) const;
  // `packet` runs from the length field to the end of the padding.
  TByteView ComputeMAC(TByteView packet) const;

  void Protect(TByteSpan packet, TByteSpan tag) const;
  size_t ReadLength(TByteSpan first_piece) const;
  void Unprotect(TByteSpan packet, TByteView tag) const;
  void Decode(TByteSpan packet, TByteView tag);
  TBytes Compress(TByteView payload) const;
  void Decompress(TByteView source);

  TScheme scheme_ = kEncryptAndMac;
  std::unique_ptr<ICryptoTransform> length_cipher_;
  std::unique_ptr<ICryptoTransform> cipher_;
  std::unique_ptr<IHashTransform> mac_;
  std::unique_ptr<IScCompression> compression_;
  uint32_t sequence_number_ = 0;

  TBytes buffer_;
  size_t packet_length_ = 0;
  // The packet_length of the packet that is arriving, once its first piece is decrypted; else 0.
  size_t arriving_length_ = 0;
};

// Cuts packets out of the received bytes and hands each to a descendant.
class TSsh2DataHandler : public TDataHandler {
 public:
  void SetCipher(std::unique_ptr<ICryptoTransform> cipher,
                 std::unique_ptr<ICryptoTransform> second_cipher,
                 std::unique_ptr<IHashTransform> mac, bool encrypt_then_mac) {
    packet_.SetCipher(std::move(cipher), std::move(second_cipher), std::move(mac),
                      encrypt_then_mac);
  }
  void SetCompression(std::unique_ptr<IScCompression> compression) {
    packet_.SetCompression(std::move(compression));
  }

  // An EScError goes to HandleError instead of the caller; later calls then do nothing.
  int ProcessData(TDataPacket& data) override;
  bool Failed() const override { return failed_; }

  // The next packet, or null with `needed` set.
  const TSsh2Packet* GetPacket(TDataPacket& data, int& needed);

 protected:
  virtual void PacketReceived(const TSsh2Packet& packet) = 0;

 private:
  TSsh2Packet packet_;
  bool failed_ = false;
};

}  // namespace xelvantis
