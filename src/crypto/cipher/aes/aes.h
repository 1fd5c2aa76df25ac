#pragma once

#include "crypto/cipher/aes/aes_rounds.h"
#include "crypto/cipher/aes/ghash.h"
#include "crypto/cipher/symmetric_algorithm.h"

namespace xelvantis {

// AES (FIPS 197) with keys of 16, 24 or 32 bytes; in cmGCM, AES-GCM (NIST SP 800-38D).
class TCipher_Rijndael final : public TSymmetricAlgorithm {
 public:
  TCipher_Rijndael();

  // In cmGCM the IV is a nonce of 1 to 16 bytes. One of other than 12 needs the key in place.
  void SetIVRange(TByteView iv) override;
  void ClearIV() override;

 private:
  void InitKey(TByteView key) override;
  void WipeKey() override;
  void EncryptBlocks(TByteSpan blocks) override { AesEncrypt(schedule_, blocks); }
  void DecryptBlocks(TByteSpan blocks) override { AesDecrypt(schedule_, blocks); }
  void EncryptChain(TByteSpan blocks, TByteSpan chain) override;
  void DecryptChain(TByteSpan blocks, TByteSpan chain) override;
  void ApplyCounterStream(TByteSpan data) override;

  bool SupportsGCM() const override { return true; }
  void ApplyMessageStream(TByteSpan data) override;
  TTag AuthenticateMessage(TByteView aad, TByteView ciphertext) override;
  TTag SealMessage(TByteView aad, TByteSpan data) override;
  // The tag from the hash of the AAD and the ciphertext.
  TTag TagOf(const TGHashBlock& hash) const;

  // The counter block that masks the tag, J0. The message's key stream starts with the next.
  TAesBlock FirstCounterBlock() const;
  TAesBlock MessageCounterBlock() const;

  TSecret<TAesSchedule> schedule_;
  TSecret<TGHashKey> hash_key_;
  bool iv_is_hashed_ = false;
};

}  // namespace xelvantis
