#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "security/pki/certificates/certificate.h"

namespace xelvantis {

// Certificates by name and by subject. Any thread may use it at any time.
class TScCertificateList {
 public:
  // The name must be neither empty (seCertificateNameMissing) nor taken
  // (seDuplicateCertificateName).
  void Add(TScCertificate certificate);
  void Clear();

  size_t Count() const;
  TScCertificates Items() const;
  // The first match, or null. Case does not matter in an item's name.
  TScCertificatePtr FindCertificate(std::string_view name) const;
  TScCertificatePtr FindCertificateBySubject(const TScDistinguishedName& subject) const;
  // Every match, in the order of the list: an authority may have renewed its key under one name.
  TScCertificates FindCertificatesBySubject(const TScDistinguishedName& subject) const;

 private:
  TScCertificatePtr FindNamed(std::string_view name) const;

  mutable std::mutex mutex_;
  TScCertificates items_;
};

// Certificates kept in memory.
class TScStorage {
 public:
  virtual ~TScStorage() = default;

  TScCertificateList& Certificates();
  // Adds the certificates of a PEM bundle, named `prefix` and their position from 0. Those that do
  // not load are skipped, as are those that the bundle does not trust for TLS servers. Raises
  // seNonCertificate when the file holds none at all.
  void ImportCertificatesFromFile(const std::string& file_name, std::string_view prefix);
  // Forgets every item.
  virtual void DropStorage() { certificates_.Clear(); }

 protected:
  // Brings the list up to date before it is handed out.
  virtual void Load(TScCertificateList& /*certificates*/) {}

 private:
  TScCertificateList certificates_;
};

// The certificate files of a folder, read on first use and named like the files without their
// extension. Files that cannot be read are skipped. No file is ever written or deleted: imported
// certificates stay in memory. Set it up before it is shared between threads.
class TScFileStorage : public TScStorage {
 public:
  // Changing either forgets the items.
  const std::string& Path() const { return path_; }
  void SetPath(std::string path);
  void SetCertificateExt(std::string extension);  // Without its dot.

  // Also removes the folder when it is empty.
  void DropStorage() override;

 private:
  void Load(TScCertificateList& certificates) override;
  void Forget(bool load_again);

  std::string path_;
  std::string extension_ = "crt";
  std::mutex mutex_;
  bool loaded_ = false;
};

}  // namespace xelvantis
