/*
 * Seals a TLS session into a ticket for the client to keep, and opens it again when the client
 * resumes. CreateTicket sets the ticket's time, lifetime, age offset and nonce, then Encode
 * encrypts and authenticates the state; OpenTicket goes back through Decode and checks the age.
 * The options can replace the whole encoding or just the source of the keys. Otherwise the keys
 * come from a per-process pair behind a mutex, which GetTicketKeys rotates and FindTicketKey
 * searches by name.
 */
#include "security/tls/protocol/session_tickets.h"

#include <algorithm>
#include <mutex>

#include "crypto/hash/hmac.h"
#include "crypto/hash/sha.h"
#include "crypto/random/system_random.h"
#include "runtime/threads/immortal.h"
#include "runtime/threads/per_process.h"
#include "security/core/algorithms/cipher_factory.h"
#include "security/core/suites/cipher_suites.h"

namespace xelvantis {
namespace {

constexpr int64_t kKeyLifetime = 86400;
constexpr uint32_t kMaxTicketLifetime = 604800;
constexpr size_t kKeySize = 16;  // And that of its name and of the IV.
constexpr size_t kNonceSize = 8;
constexpr size_t kMacSize = THash_SHA2_256::HashSize;

// The encrypted part of a ticket.
struct TTicketState {
  // Single bytes and byte arrays leave no padding, so Bytes() is the exact layout in the ticket.
  // The fields before the filler take 102 bytes; its 26 make 128, which is eight whole AES blocks.
  uint8_t CreationTime[4];
  uint8_t AgeAdd[4];
  uint8_t Nonce[kNonceSize];
  uint8_t Protocol;
  uint8_t Suite[2];
  uint8_t Compression;
  uint8_t SessionIdSize;
  uint8_t SessionId[32];
  uint8_t MasterSecretSize;
  uint8_t MasterSecret[48];
  uint8_t Filler[26];

  TByteSpan Bytes() { return {reinterpret_cast<uint8_t*>(this), sizeof(*this)}; }
};
constexpr size_t kTicketSize = 2 * kKeySize + sizeof(TTicketState) + kMacSize;
static_assert(kTicketSize == 192);

// A forked child makes keys of its own.
struct TProcessTicketKeys {
  std::mutex Mutex;
  TScTicketKey Current;
  TScTicketKey Previous;
  int64_t RotationTime = 0;
};

uint32_t LifetimeOf(const TScSecurityOptions& options) {
  return std::min(options.SessionTicketLifetime, kMaxTicketLifetime);
}

TBytes TicketMac(TByteView key, TByteView data) {
  return THMAC(HashClassOf<THash_SHA2_256>, key).ComputeHash(data);
}

// The size fits the returned byte because the fields passed here hold 32 and 48 bytes.
uint8_t StoreCounted(TByteView value, TByteSpan field) {
  Require(value.size() <= field.size());
  CopyBytes(value, field.data());
  return static_cast<uint8_t>(value.size());
}

TBytes Encode(const TScTicketKey& key, const TScSSLSessionInfo& session,
              const TScNewSessionTicket& ticket) {
  // The key may come from OnGetTicketKey, and a name of another size would shift the offsets at
  // which Decode reads.
  if (key.Name.size() != kKeySize || key.Key.size() != kKeySize) throw EScError(seInternalError);
  TSecret<TTicketState> state;
  StoreLE<uint32_t>(state.CreationTime, static_cast<uint32_t>(ticket.CreationTime));
  StoreBE<uint32_t>(state.AgeAdd, ticket.AgeAdd);
  CopyBytes(ticket.Nonce, state.Nonce);
  state.Protocol = session.Protocol;
  TCipherSuites::WriteCipherCode(session.CipherAlgorithm, state.Suite);
  state.SessionIdSize = StoreCounted(session.SessionId, state.SessionId);
  state.MasterSecretSize = StoreCounted(session.MasterSecret, state.MasterSecret);
  FillRandom(state.Filler);

  const TBytes iv = RandomBytes(kKeySize);
  // Encrypts the state in place, so what is appended below is ciphertext. The MAC comes last and
  // covers name, IV and ciphertext.
  CipherFactory::CreateCipher(saAES128_cbc, key.Key, iv)->Encode(state.Bytes());
  TBytes bytes = key.Name;
  Append(bytes, iv);
  Append(bytes, state.Bytes());
  Append(bytes, TicketMac(key.Key, bytes));
  return bytes;
}

bool Decode(const TScSecurityOptions& options, TScNewSessionTicket& ticket,
            TScSSLSessionInfo& session) {
  if (ticket.Ticket.size() < kTicketSize) return false;
  TMessageReader reader(ticket.Ticket, "session ticket");
  const TByteView name = reader.ReadBytes(kKeySize);
  const TByteView iv = reader.ReadBytes(kKeySize);
  const TByteView sealed = reader.ReadBytes(sizeof(TTicketState));
  const TSecretBytes key =
      options.OnFindTicketKey ? options.OnFindTicketKey(name) : FindTicketKey(name);
  if (key.size() != kKeySize) return false;
  // Consumed() has to be taken before the MAC is read: here it spans the 160 bytes that Encode
  // authenticated. Nothing is decrypted until the MAC matches.
  const TBytes mac = TicketMac(key, reader.Consumed());
  if (!ConstantTimeEquals(mac, reader.ReadBytes(kMacSize))) return false;

  TSecret<TTicketState> state;
  CipherFactory::CreateCipher(saAES128_cbc, key, iv)->DecodeBuffer(sealed, state.Bytes());
  session.CipherAlgorithm = TCipherSuites::CodeToCipherAlgorithm(LoadBE<uint16_t>(state.Suite));
  // The two sizes bound the views taken below, and the protocol is checked before its cast to the
  // enum.
  if (state.Protocol > spTls13 || session.CipherAlgorithm == caNone || state.Compression != 0 ||
      state.SessionIdSize > sizeof(state.SessionId) || state.MasterSecretSize == 0 ||
      state.MasterSecretSize > sizeof(state.MasterSecret)) {
    return false;
  }
  session.Protocol = static_cast<TScSSLProtocol>(state.Protocol);
  session.SessionId = ToBytes({state.SessionId, state.SessionIdSize});
  session.MasterSecret = ToSecret({state.MasterSecret, state.MasterSecretSize});
  ticket.CreationTime = LoadLE<uint32_t>(state.CreationTime);
  ticket.AgeAdd = LoadBE<uint32_t>(state.AgeAdd);
  ticket.Nonce = ToBytes(state.Nonce);
  return true;
}

}  // namespace

TScTicketKey GetTicketKeys(int64_t now) {
  auto& keys = Immortal<TPerProcess<TProcessTicketKeys>>().Get();
  const std::lock_guard lock(keys.Mutex);
  // Rotation happens on a call, not on a timer. With a key made at 1000, a call at 87400 still
  // returns it and one at 87401 replaces it; the old key moves to Previous and the one there is
  // dropped.
  if (keys.Current.Key.empty() || now - keys.RotationTime > kKeyLifetime) {
    TScTicketKey fresh{RandomBytes(kKeySize), TSecretBytes(kKeySize)};
    FillRandom(fresh.Key);
    keys.Previous = std::exchange(keys.Current, std::move(fresh));
    keys.RotationTime = now;
  }
  return keys.Current;
}

TSecretBytes FindTicketKey(TByteView name) {
  auto& keys = Immortal<TPerProcess<TProcessTicketKeys>>().Get();
  const std::lock_guard lock(keys.Mutex);
  // An entry not yet filled has an empty name, which cannot equal the 16 bytes that Decode passes.
  for (const TScTicketKey* key : {&keys.Current, &keys.Previous}) {
    if (SameBytes(key->Name, name)) return key->Key;
  }
  return {};
}

TScNewSessionTicket CreateTicket(const TScSecurityOptions& options, TScSSLSessionInfo& session,
                                 int64_t now) {
  TScNewSessionTicket ticket;
  ticket.CreationTime = now;
  ticket.Lifetime = LifetimeOf(options);
  ticket.AgeAdd = Load<uint32_t>(RandomBytes(sizeof(uint32_t)).data());
  ticket.Nonce.resize(kNonceSize);
  // The counter makes the nonce differ from one ticket of the session to the next, and so the
  // secret that TLS 1.3 derives from it.
  ticket.Nonce.back() = session.TicketCounter++;
  if (options.OnEncodeTicket) {
    options.OnEncodeTicket(session, ticket);
  } else {
    ticket.Ticket = Encode(options.OnGetTicketKey ? options.OnGetTicketKey() : GetTicketKeys(now),
                           session, ticket);
  }
  return ticket;
}

std::optional<TOpenedTicket> OpenTicket(const TScSecurityOptions& options, TByteView ticket,
                                        std::optional<uint32_t> obfuscated_age, int64_t now) {
  TScNewSessionTicket fields;
  fields.Ticket = ToBytes(ticket);
  TScSSLSessionInfo session;
  // A callback decides alone whether its ticket is still valid; the age checks below are for the
  // built-in format.
  if (options.OnDecodeTicket) {
    if (!options.OnDecodeTicket(fields, session)) return std::nullopt;
  } else {
    if (!Decode(options, fields, session)) return std::nullopt;
    const int64_t age = now - fields.CreationTime;
    const uint32_t claimed_milliseconds = obfuscated_age.value_or(fields.AgeAdd) - fields.AgeAdd;
    const uint32_t lifetime = LifetimeOf(options);
    // The lifetime is at most 604800, so the product, 604800000, still fits in 32 bits.
    if (age < 0 || age > lifetime || claimed_milliseconds > lifetime * 1000) return std::nullopt;
  }
  return TOpenedTicket{std::move(session), std::move(fields.Nonce)};
}

}  // namespace xelvantis
