/*
 * Reports the end of a list item, makes or replaces a session's connection on demand, and turns
 * size texts into byte counts.
 */
#include "security/tls/ssh/session_info.h"

#include "runtime/numbers/number.h"
#include "security/tls/ssh/messages.h"
#include "security/tls/threads/report.h"

namespace xelvantis {

TCRListItem::~TCRListItem() {
  if (OnDestroy) RunAndReport([this] { OnDestroy(*this); });
}

TScTCPConnection& TScSSHConnectionInfo::Connection() {
  if (!connection_) connection_ = std::make_unique<TScTCPConnection>();
  return *connection_;
}

void TScSSHConnectionInfo::SetConnection(TCRVioTcp& vio) {
  // Setting the same `vio` again keeps the existing connection, so references to it stay valid.
  if (connection_ && &connection_->GetVio() == &vio) return;
  connection_ = std::make_unique<TScTCPConnection>(&vio);
}

int64_t StrToSize(std::string& text) {
  constexpr int64_t kKilobyte = 1024;
  constexpr std::pair<char, int64_t> kUnits[] = {
      {'G', kKilobyte * kKilobyte * kKilobyte}, {'M', kKilobyte * kKilobyte}, {'K', kKilobyte}};
  if (text.empty()) return 0;

  size_t digits = text.size();
  int64_t unit = kKilobyte;
  // G is looked for before M and K, so it wins wherever it stands. "2M" gives 2 * 1048576 =
  // 2097152, and a bare "512" gives 524288.
  for (const auto& [letter, bytes] : kUnits) {
    if (const size_t at = text.find(letter); at != std::string::npos) {
      text.resize(at + 1);
      digits = at;
      unit = bytes;
      break;
    }
  }
  const double number = StrToFloat(Trim(std::string_view(text).substr(0, digits)));
  const auto size = TryRound(number * static_cast<double>(unit));
  if (!size) throw EConvertError(Format(kSizeOutOfRange, text));
  return *size;
}

}  // namespace xelvantis
