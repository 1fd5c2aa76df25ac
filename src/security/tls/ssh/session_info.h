#pragma once

// What an SSH client or server knows of its sessions. The library only keeps the members named
// Spare...; whoever builds on these records gives them their use.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "security/tls/socket/tcp_connection.h"
#include "security/tls/ssh/algorithm_lists.h"

namespace xelvantis {

// The terminal that a shell session asks for.
struct TScTerminalInfo {
  static constexpr std::string_view kDefaultTerminalType = "vt100";

  int Cols = 80;
  int Rows = 25;
  int Height = 480;  // in pixels
  int Width = 640;
  std::string TerminalType{kDefaultTerminalType};

  void Assign(const TScTerminalInfo& source) { *this = source; }
  // The value to save as "TerminalType"; the default is not saved.
  std::optional<std::string> StoredTerminalType() const {
    return TerminalType == kDefaultTerminalType ? std::nullopt : std::optional(TerminalType);
  }
};

// A record that tells a list when it goes.
class TCRListItem {
 public:
  TCRListItem() = default;
  TCRListItem(const TCRListItem&) = delete;
  TCRListItem& operator=(const TCRListItem&) = delete;
  virtual ~TCRListItem();

  // Called when only this base is left of the item. What it throws is reported.
  std::function<void(TCRListItem& item)> OnDestroy;
};

// One SSH connection.
class TScSSHConnectionInfo : public TCRListItem {
 public:
  // From the stored user whose credentials were checked.
  std::string ExtData;
  std::string UserText1;
  std::string UserText2;
  bool UserFlag = false;
  TScSSHChannelPermissions SSHPermissions = {cpAllowLocalForwarding, cpAllowRemoteForwarding,
                                             cpAllowShell, cpAllowSFTP};

  TScSSHCiphers CiphersClient;
  TScSSHCiphers CiphersServer;
  TScSSHHMacAlgorithms HMACAlgorithms;

  std::array<std::string, 3> SpareTexts;
  std::array<uint8_t, 8> SpareFlags{};

  // Made, unconnected, when first asked for.
  TScTCPConnection& Connection();
  // Replaces it with one over `vio`, which must outlive it.
  void SetConnection(TCRVioTcp& vio);

 private:
  std::unique_ptr<TScTCPConnection> connection_;
};

// A client that is connected to a server.
class TScSSHClientInfo : public TScSSHConnectionInfo {
 public:
  void* SpareData = nullptr;
};

// A channel of a client, which must outlive it.
class TScSSHChannelInfo : public TCRListItem {
 public:
  explicit TScSSHChannelInfo(TScSSHClientInfo& client)
      : Client(client), UserText2(client.UserText2) {}

  TScSSHClientInfo& Client;
  std::string UserText2;

  std::string SpareText;
  std::array<uint8_t, 2> SpareFlags{};
  std::array<int32_t, 2> SpareNumbers{};
  std::array<void*, 2> SpareData{};
};

// An SFTP session.
struct TScSFTPSessionInfo {
  std::array<std::string, 2> SpareTexts;
  std::array<int32_t, 2> SpareNumbers{};
  std::array<void*, 2> SpareData{};
};

// What checking a user's credentials stores in a connection's record.
struct TScSSHConnectionInfoUtils {
  static void SetExtData(TScSSHConnectionInfo& info, std::string_view text) { info.ExtData = text; }
  static void SetUserText1(TScSSHConnectionInfo& info, std::string_view text) {
    info.UserText1 = text;
  }
  static void SetUserText2(TScSSHConnectionInfo& info, std::string_view text) {
    info.UserText2 = text;
  }
  static void SetUserFlag(TScSSHConnectionInfo& info, bool value) { info.UserFlag = value; }
  static void SetSSHPermissions(TScSSHConnectionInfo& info, TScSSHChannelPermissions permissions) {
    info.SSHPermissions = permissions;
  }
  static bool GetUserFlag(const TScSSHConnectionInfo& info) { return info.UserFlag; }
  static void SetConnection(TScSSHConnectionInfo& info, TCRVioTcp& vio) { info.SetConnection(vio); }
};

// Reaches a record's spare members by index. One that it lacks throws std::out_of_range.
template <class Info>
struct TScSpareUtils {
  static int32_t& Number(Info& info, size_t index) { return info.SpareNumbers.at(index); }
  static void*& Data(Info& info, size_t index) { return info.SpareData.at(index); }
};

struct TScSSHChannelInfoUtils : TScSpareUtils<TScSSHChannelInfo> {
  static std::string& Text(TScSSHChannelInfo& info) { return info.SpareText; }
  static uint8_t& Flag(TScSSHChannelInfo& info, size_t index) { return info.SpareFlags.at(index); }
};

struct TScSFTPSessionInfoUtils : TScSpareUtils<TScSFTPSessionInfo> {
  static std::string& Text(TScSFTPSessionInfo& info, size_t index) {
    return info.SpareTexts.at(index);
  }
};

struct TSshUtils {
  // The identification line that a side announces, without its line end.
  static constexpr std::string_view VersionString(bool ssh1) {
    return ssh1 ? "SSH-1.5-Vokrin-1.0" : "SSH-2.0-Vokrin_10.5";
  }
};

inline constexpr std::array<std::string_view, 4> kSizePresets = {"256M", "512M", "1G", "2G"};

// The bytes in a size such as "1.5G". The units are G, M and K, in capitals only; a bare number is
// in kilobytes. Cuts off whatever follows the unit in `text`. Throws EConvertError.
int64_t StrToSize(std::string& text);

}  // namespace xelvantis
