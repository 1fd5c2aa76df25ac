/*
 * Feeds the same bytes to MD5 and SHA-1 and joins their results into one digest. IsTLS and the
 * master secret are read only in FinishHalf, so they may be set until the digest is finished.
 */
#include "crypto/hash/md5_sha1.h"

#include "crypto/byte_utils.h"
#include "crypto/hash/ssl3_mac.h"

namespace xelvantis {

void TMD5SHA1CryptoServiceProvider::Initialize() {
  md5_.Initialize();
  sha1_.Initialize();
}

void TMD5SHA1CryptoServiceProvider::HashCore(TByteView data) {
  md5_.Update(data);
  sha1_.Update(data);
}

size_t TMD5SHA1CryptoServiceProvider::HashFinal(TDigest& digest) {
  FinishHalf(haMD5, md5_, digest);
  // SHA-1's 20 bytes follow MD5's 16.
  FinishHalf(haSHA1, sha1_, TByteSpan(digest).subspan(THash_MD5::HashSize));
  return HashSize;
}

void TMD5SHA1CryptoServiceProvider::FinishHalf(TScHashAlgorithm algorithm, THashAlgorithm& hash,
                                               TByteSpan digest) {
  if (IsTLS) {
    CopyToStart(hash.TransformFinalBlock(), digest);
  } else {
    CopyToStart(TSsl3HandshakeMac(algorithm, hash, master_secret_).TransformFinalBlock(), digest);
  }
}

}  // namespace xelvantis
