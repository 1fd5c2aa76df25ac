// The first byte chooses the protection; the rest arrives as SSH packets, in small pieces.

#include <algorithm>

#include "security/core/algorithms/cipher_factory.h"
#include "security/tls/ssh/packet.h"

namespace xelvantis {
namespace {

struct TDiscarder : TSsh2DataHandler {
  void PacketReceived(const TSsh2Packet&) override {}
  void HandleError(const std::exception&) override {}
  void Disconnected() override {}
};

// Key and IV are the same on every run, so an input repeats its result. The algorithm sets the
// IV's length.
std::unique_ptr<ICryptoTransform> Cipher(TScSymmetricAlgorithm algorithm) {
  return CipherFactory::CreateCipher(algorithm, TBytes(32),
                                     TBytes(CipherFactory::GetIVSize(algorithm)));
}

// The low two bits pick the cipher, bit 2 the MAC order and bit 3 whether there is a MAC: 13 means
// CTR with HMAC-SHA1, encrypted first. The last two ciphers authenticate by themselves and ignore
// bits 2 and 3.
void Protect(TDiscarder& handler, uint8_t choice) {
  const bool encrypt_then_mac = choice & 4;
  auto mac = choice & 8 ? CipherFactory::CreateHMAC(hmacSHA1, {}) : nullptr;
  switch (choice & 3) {
    case 0: return handler.SetCipher(nullptr, nullptr, std::move(mac), encrypt_then_mac);
    case 1:
      return handler.SetCipher(Cipher(saAES256_ctr), nullptr, std::move(mac), encrypt_then_mac);
    case 2:
      return handler.SetCipher(Cipher(saAES256_gcm), nullptr, nullptr, /*encrypt_then_mac=*/true);
    default:
      return handler.SetCipher(Cipher(saChacha20Poly1305), Cipher(saChacha20Poly1305), nullptr,
                               /*encrypt_then_mac=*/true);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  TDiscarder handler;
  Protect(handler, data[0]);
  // Lives outside the loop, so that bytes of an unfinished packet can wait here for the next
  // piece.
  TDataPacket received;
  for (TByteView rest(data + 1, size - 1); !rest.empty();) {
    // The high four bits give a piece of 1 to 106 bytes: 0x25 gives 1 + 2 * 7 = 15. The last piece
    // may be shorter.
    const size_t piece = std::min<size_t>(rest.size(), 1 + data[0] / 16 * 7);
    received.Append(rest.first(piece));
    handler.ProcessData(received);
    rest = rest.subspan(piece);
  }
  return 0;
}

}  // namespace xelvantis
