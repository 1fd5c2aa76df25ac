#pragma once

#include <memory>
#include <string>

#include "security/pki/storage.h"

// The certificates of a PEM file in their order, the first with its private key.
inline xelvantis::TScCertificates LoadChain(const std::string& chain_file,
                                            const std::string& key_file) {
  xelvantis::TScStorage storage;
  storage.ImportCertificatesFromFile(chain_file, "certificate");
  xelvantis::TScCertificates chain = storage.Certificates().Items();

  xelvantis::TScKey key;
  key.ImportFromFile(key_file);
  auto leaf = std::make_shared<xelvantis::TScCertificate>(*chain.at(0));
  leaf->AttachPrivateKey(key);
  chain[0] = leaf;
  return chain;
}
