/*
 * Keeps certificates in a locked list and fills it from PEM bundles or from the files of a folder.
 * Certificates() first calls the virtual Load, which in the file storage reads the folder once and
 * then does nothing until Forget asks for it again. The file storage takes its own lock before the
 * list's, an order that new code must keep. The list hands out shared pointers, so a certificate
 * in use outlives its removal.
 */
#include "security/pki/storage.h"

#include <unistd.h>

#include <filesystem>
#include <set>

#include "runtime/text/text.h"
#include "security/pki/oids.h"
#include "security/pki/pem.h"

namespace xelvantis {
namespace {

namespace fs = std::filesystem;

// A certificate followed by the purposes for which it is trusted, and those for which it is not.
constexpr std::string_view kPemTrustedCertificate = "TRUSTED CERTIFICATE";

bool ListsServers(TDerReader purposes) {
  while (!purposes.AtEnd()) {
    const std::string id = purposes.ReadOid();
    if (id == oid::kServerAuth || id == oid::kAnyExtendedKeyUsage) return true;
  }
  return false;
}

// Without a trusted list every purpose is allowed, while an empty one allows none. Rejection wins:
// serverAuth among the trusted and anyExtendedKeyUsage among the rejected gives false.
bool IsTrustedForServers(TDerReader settings) {
  const auto trusted = settings.EnterIf(der::kSequence);
  const auto rejected = settings.EnterIf(der::Constructed(0));
  return (!trusted || ListsServers(*trusted)) && !(rejected && ListsServers(*rejected));
}

// Nothing for a certificate that is broken or distrusted.
std::optional<TScCertificate> LoadBundled(const TPemBlock& block) {
  try {
    const TSecretBytes data = block.Decode();
    TDerReader reader(data);
    TScCertificate certificate;
    certificate.ImportFromDer(reader.ReadAny().Encoded);
    // A plain certificate ends here and is taken as it is; the settings follow only in the trusted
    // form.
    if (!reader.AtEnd() && !IsTrustedForServers(reader.Enter())) return std::nullopt;
    return certificate;
  } catch (const EScError&) {
    return std::nullopt;
  }
}

// The regular files with the extension, links followed. A folder that cannot be read has none.
std::set<fs::path> FilesIn(const std::string& folder, const std::string& extension) {
  // Sorted, so that the order of the list, and which of two equal names wins, does not depend on
  // the order of the directory.
  std::set<fs::path> files;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    // Kept apart from `error`, which would end the loop at the first dangling link.
    std::error_code broken_link;
    if (entry->path().extension() == '.' + extension && entry->is_regular_file(broken_link)) {
      files.insert(entry->path());
    }
  }
  return files;
}

}  // namespace

void TScCertificateList::Add(TScCertificate certificate) {
  if (certificate.Name().empty()) throw EScError(seCertificateNameMissing);
  // One lock spans the search and the insertion, or two threads could both add the same name.
  const std::scoped_lock lock(mutex_);
  if (FindNamed(certificate.Name())) throw EScError(seDuplicateCertificateName);
  items_.push_back(std::make_shared<TScCertificate>(std::move(certificate)));
}

void TScCertificateList::Clear() {
  const std::scoped_lock lock(mutex_);
  items_.clear();
}

size_t TScCertificateList::Count() const {
  const std::scoped_lock lock(mutex_);
  return items_.size();
}

TScCertificates TScCertificateList::Items() const {
  const std::scoped_lock lock(mutex_);
  return items_;
}

// The caller must hold mutex_. It is not recursive, so taking it here would deadlock Add and
// FindCertificate.
TScCertificatePtr TScCertificateList::FindNamed(std::string_view name) const {
  for (const TScCertificatePtr& item : items_) {
    if (SameText(item->Name(), name)) return item;
  }
  return nullptr;
}

TScCertificatePtr TScCertificateList::FindCertificate(std::string_view name) const {
  const std::scoped_lock lock(mutex_);
  return FindNamed(name);
}

TScCertificatePtr TScCertificateList::FindCertificateBySubject(
    const TScDistinguishedName& subject) const {
  const TScCertificates found = FindCertificatesBySubject(subject);
  return found.empty() ? nullptr : found.front();
}

TScCertificates TScCertificateList::FindCertificatesBySubject(
    const TScDistinguishedName& subject) const {
  TScCertificates found;
  const std::scoped_lock lock(mutex_);
  for (const TScCertificatePtr& item : items_) {
    if (item->GetSubjectName().Equals(subject)) found.push_back(item);
  }
  return found;
}

TScCertificateList& TScStorage::Certificates() {
  Load(certificates_);
  return certificates_;
}

void TScStorage::ImportCertificatesFromFile(const std::string& file_name, std::string_view prefix) {
  const TBytes bundle = ReadFileBytes(file_name);
  size_t position = 0;
  for (const TPemBlock& block : FindPemBlocks(AsText(bundle))) {
    if (block.Label != kPemCertificate && block.Label != kPemTrustedCertificate) continue;
    if (auto certificate = LoadBundled(block)) {
      certificate->SetName(Format("%s%d", prefix, position));
      Certificates().Add(std::move(*certificate));
    }
    // Skipped blocks count too: if the second of three is broken, the names end in 0 and 2. Zero
    // at the end thus means that there was no certificate block, not that none loaded.
    ++position;
  }
  if (position == 0) throw EScError(seNonCertificate);
}

void TScFileStorage::SetPath(std::string path) {
  path_ = std::move(path);
  Forget(/*load_again=*/true);
}

void TScFileStorage::SetCertificateExt(std::string extension) {
  extension_ = std::move(extension);
  Forget(/*load_again=*/true);
}

void TScFileStorage::DropStorage() {
  // Marks the folder as loaded, so the next Certificates() gives an empty list instead of reading
  // the files again.
  Forget(/*load_again=*/false);
  rmdir(path_.c_str());
}

void TScFileStorage::Forget(bool load_again) {
  const std::scoped_lock lock(mutex_);
  // The qualified call matters: a virtual one would come back here through the override and lock
  // mutex_ twice.
  TScStorage::DropStorage();
  loaded_ = !load_again;
}

// Adds to the list it is given, because Certificates() would call Load again and deadlock on
// mutex_. Other threads wait on that lock until the folder is read.
void TScFileStorage::Load(TScCertificateList& certificates) {
  const std::scoped_lock lock(mutex_);
  if (std::exchange(loaded_, true)) return;
  for (const fs::path& file : FilesIn(path_, extension_)) {
    try {
      TScCertificate certificate;
      certificate.ImportFromFile(file);
      certificate.SetName(file.stem());
      // Raises for a name already taken, so of "A.crt" and "a.crt" only the first in path order,
      // "A.crt", stays.
      certificates.Add(std::move(certificate));
    } catch (const Exception&) {
      // One bad file must not cost the others their place.
    }
  }
}

}  // namespace xelvantis
