#pragma once

// The ordered lists of algorithms that one side of an SSH connection offers.

#include <string>
#include <string_view>

#include "runtime/text/text.h"
#include "security/core/algorithms/cipher_factory.h"
#include "security/core/utils/collection.h"

namespace xelvantis {

// One algorithm, whose text is its SSH name. An unknown name throws EScError.
template <class Enum, std::string_view (*ToName)(Enum), Enum (*FromName)(std::string_view)>
class TScSSHAlgorithmItem final : public TScCollectionItem {
 public:
  Enum Algorithm() const { return algorithm_; }
  void SetAlgorithm(Enum algorithm) {
    if (algorithm == algorithm_) return;
    algorithm_ = algorithm;
    Changed();
  }

  std::string GetAsString() const override { return std::string(ToName(algorithm_)); }
  void SetAsString(std::string_view text) override { SetAlgorithm(FromName(Trim(text))); }

  void Assign(const TScCollectionItem& source) override {
    // Not through the text, which for one key exchange is a list of two names.
    if (const auto* item = dynamic_cast<const TScSSHAlgorithmItem*>(&source)) {
      SetAlgorithm(item->algorithm_);
    } else {
      TScCollectionItem::Assign(source);
    }
  }

 private:
  Enum algorithm_{};
};

using TScSSHCipherItem =
    TScSSHAlgorithmItem<TScSymmetricAlgorithm, CipherFactory::CipherAlgorithmToSSHName,
                        CipherFactory::SSHNameToCipherAlgorithm>;
using TScSSHHMacAlgorithmItem =
    TScSSHAlgorithmItem<TScHMACAlgorithm, CipherFactory::HMACAlgorithmToSSHName,
                        CipherFactory::SSHNameToHMACAlgorithm>;
using TScSSHKeyExchangeAlgorithmItem =
    TScSSHAlgorithmItem<TScKeyExchangeAlgorithm, CipherFactory::KeyExchangeAlgorithmToSSHName,
                        CipherFactory::SSHNameToKeyExchangeAlgorithm>;
using TScSSHHostKeyAlgorithmItem =
    TScSSHAlgorithmItem<TScAsymmetricAlgorithm, CipherFactory::PublicKeyAlgorithmToSSHName,
                        CipherFactory::SSHNameToPublicKeyAlgorithm>;

using TScSSHCiphers = TScCollectionOf<TScSSHCipherItem>;
using TScSSHHMacAlgorithms = TScCollectionOf<TScSSHHMacAlgorithmItem>;
using TScSSHKeyExchangeAlgorithms = TScCollectionOf<TScSSHKeyExchangeAlgorithmItem>;
using TScSSHHostKeyAlgorithms = TScCollectionOf<TScSSHHostKeyAlgorithmItem>;

}  // namespace xelvantis
