/*
 * Sets up libssl contexts from configuration commands and joins a libssl endpoint to our engine
 * through two memory BIOs. Commands are applied in order, defaults first and the caller's last.
 * What our engine sends lands in the read BIO, and libssl makes progress when our engine asks for
 * data or closes: that pumps it, and its answer is then taken from the write BIO.
 */
#include "security/tls/openssl_peer.h"

#include <gtest/gtest.h>
#include <openssl/err.h>

#include "security/tls/test_pki.h"
#include "security/tls/wire/codes.h"

namespace xelvantis::test {

namespace {

TOpenSslContext Configured(bool server, const TOpenSslSettings& settings) {
  TOpenSslContext context(SSL_CTX_new(TLS_method()), SSL_CTX_free);
  // Every version, and every suite that libssl has (of TLS 1.3, the three that we know), so that
  // each test narrows them to what it needs.
  TOpenSslSettings all = {
      {"CipherString", "ALL:COMPLEMENTOFALL:@SECLEVEL=0"},
      {"Ciphersuites",
       "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256"},
      {"MinProtocol", "None"},
      {"MaxProtocol", "None"}};
  // Placed after the defaults, so that a MinProtocol given by a test takes over from the "None"
  // above.
  all.insert(all.end(), settings.begin(), settings.end());

  const std::unique_ptr<SSL_CONF_CTX, decltype(&SSL_CONF_CTX_free)> conf(SSL_CONF_CTX_new(),
                                                                         SSL_CONF_CTX_free);
  // The file flag selects names such as "MinProtocol" instead of command-line options, and without
  // the certificate flag "Certificate" and "PrivateKey" would be refused.
  SSL_CONF_CTX_set_flags(conf.get(), SSL_CONF_FLAG_FILE | SSL_CONF_FLAG_CERTIFICATE |
                                         (server ? SSL_CONF_FLAG_SERVER : SSL_CONF_FLAG_CLIENT));
  SSL_CONF_CTX_set_ssl_ctx(conf.get(), context.get());
  for (const auto& [command, value] : all) {
    Require(SSL_CONF_cmd(conf.get(), command.c_str(), value.c_str()) > 0, command + ' ' + value);
  }
  return context;
}

}  // namespace

TOpenSslContext OpenSslContext(bool server, const TIssuedCertificate& root,
                               const TIssuedCertificate* own, const TOpenSslSettings& settings) {
  TOpenSslSettings all = {{"VerifyCAFile", root.CertificateFile}};
  if (own != nullptr) {
    all.insert(all.end(), {{"Certificate", own->CertificateFile}, {"PrivateKey", own->KeyFile}});
  }
  if (!server) all.emplace_back("VerifyMode", "Peer");
  all.insert(all.end(), settings.begin(), settings.end());
  TOpenSslContext context = Configured(server, all);
  SSL_CTX_set_dh_auto(context.get(), 1);
  // A server that asks for client certificates cannot resume sessions without such a context. The
  // 4 is the length of "test".
  SSL_CTX_set_session_id_context(context.get(), AsBytes("test").data(), 4);
  return context;
}

std::vector<const SSL_CIPHER*> OpenSslSuites(std::optional<TScSSLProtocol> protocol) {
  const TOpenSslContext context = Configured(/*server=*/false, {});
  // A copy, because the context keeps the list it returns here, while the one in the branch below
  // belongs to us. Either can then be freed at the end.
  STACK_OF(SSL_CIPHER)* offered = sk_SSL_CIPHER_dup(SSL_CTX_get_ciphers(context.get()));
  if (protocol) {
    // A client's offer leaves out the suites that this version does not allow.
    const int version = TScSSLVersionHelper::ToCode(*protocol);
    SSL_CTX_set_min_proto_version(context.get(), version);
    SSL_CTX_set_max_proto_version(context.get(), version);
    const TOpenSsl ssl(SSL_new(context.get()), SSL_free);
    sk_SSL_CIPHER_free(offered);
    offered = SSL_get1_supported_ciphers(ssl.get());
  }
  std::vector<const SSL_CIPHER*> suites;
  for (int i = 0; i < sk_SSL_CIPHER_num(offered); ++i)
    suites.push_back(sk_SSL_CIPHER_value(offered, i));
  sk_SSL_CIPHER_free(offered);
  return suites;
}

TOpenSslLink::TOpenSslLink(const TScSecurityOptions& options, const TOpenSslContext& context)
    : ssl_(SSL_new(context.get()), SSL_free) {
  // The SSL object takes ownership of both BIOs, the first for reading.
  SSL_set_bio(Theirs(), BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
  options.IsServer ? SSL_set_connect_state(Theirs()) : SSL_set_accept_state(Theirs());

  Ours.SetSecurityOptions(options);
  Ours.OnSendDataToTarget = [this](TByteView data) {
    BIO_write(SSL_get_rbio(Theirs()), data.data(), static_cast<int>(data.size()));
  };
  Ours.OnReceiveDataFromSource = [this](TByteSpan buffer) {
    Pump();
    const int count =
        BIO_read(SSL_get_wbio(Theirs()), buffer.data(), static_cast<int>(buffer.size()));
    // On a single thread nothing else can produce data once the pump has run, so waiting would be
    // pointless.
    if (count < 1) throw SocketException("libssl is silent. " + errors_, ETIMEDOUT);
    return count;
  };
  // Lets libssl read our last records, so that its errors are collected.
  Ours.OnClose = [this] { Pump(); };
  Ours.SetIsSecure(true);
}

void TOpenSslLink::Pump() {
  char buffer[4096];
  // SSL_read also drives the handshake, so this loop is needed before there is any data to echo.
  for (int count; (count = SSL_read(Theirs(), buffer, sizeof(buffer))) > 0;) {
    SSL_write(Theirs(), buffer, count);
  }
  while (const auto code = ERR_get_error()) errors_ += ERR_error_string(code, buffer);
}

void TOpenSslLink::Drain() {
  uint8_t byte[1];
  EXPECT_THROW(Ours.Read(byte), SocketException);
}

bool TOpenSslLink::Echoes(size_t size) {
  const TBytes sent = Pattern(size);
  Ours.Write(sent);
  TBytes received(size);
  return Ours.ReadWithTimeout(received) == size && received == sent;
}

}  // namespace xelvantis::test
