// Encrypts a field value for storage, then seals and opens a message with AES-GCM.

#include <iostream>

#include "crypto/encryptor/encryptor.h"
#include "security/core/algorithms/cipher_factory.h"

using namespace xelvantis;

int main() {
  TCREncryptor encryptor;
  encryptor.SetEncryptionAlgorithm(eaAES256);
  encryptor.SetKey(RandomBytes(32));

  TBytes field = encryptor.EncryptBuffer(AsBytes("a confidential note"));
  field.resize(encryptor.DecryptValue(field, dtBytes).Size);
  std::cout << AsText(field) << '\n';

  // A nonce must never serve two messages under one key.
  const TBytes key = RandomBytes(16), nonce = RandomBytes(12);
  TBytes message = ToBytes("a sealed message");
  const auto sender = CipherFactory::CreateCipher(saAES128_gcm, key, nonce);
  sender->Encode(message);

  const auto receiver = CipherFactory::CreateCipher(saAES128_gcm, key, nonce);
  receiver->SetTag(sender->GetTag());
  receiver->Decode(message);  // Throws EScError when anything was changed.
  std::cout << AsText(message) << '\n';
}
