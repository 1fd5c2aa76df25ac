#include "security/tls/openssl_peer.h"

#include <gtest/gtest.h>
#include <openssl/err.h>

#include "security/tls/test_pki.h"

namespace xelvantis::test {

TOpenSslContext OpenSslContext(bool server, const TIssuedCertificate& root,
                               const TIssuedCertificate* own, const TOpenSslSettings& settings) {
  TOpenSslContext context(SSL_CTX_new(TLS_method()), SSL_CTX_free);
  TOpenSslSettings all = {{"CipherString", "ALL:@SECLEVEL=0"},
                          {"MinProtocol", "None"},
                          {"VerifyCAFile", root.CertificateFile}};
  if (own != nullptr) {
    all.insert(all.end(), {{"Certificate", own->CertificateFile}, {"PrivateKey", own->KeyFile}});
  }
  if (!server) all.emplace_back("VerifyMode", "Peer");
  all.insert(all.end(), settings.begin(), settings.end());

  const std::unique_ptr<SSL_CONF_CTX, decltype(&SSL_CONF_CTX_free)> conf(SSL_CONF_CTX_new(),
                                                                         SSL_CONF_CTX_free);
  SSL_CONF_CTX_set_flags(conf.get(), SSL_CONF_FLAG_FILE | SSL_CONF_FLAG_CERTIFICATE |
                                         (server ? SSL_CONF_FLAG_SERVER : SSL_CONF_FLAG_CLIENT));
  SSL_CONF_CTX_set_ssl_ctx(conf.get(), context.get());
  for (const auto& [command, value] : all) {
    Require(SSL_CONF_cmd(conf.get(), command.c_str(), value.c_str()) > 0, command + ' ' + value);
  }
  SSL_CTX_set_dh_auto(context.get(), 1);
  SSL_CTX_set_session_id_context(context.get(), AsBytes("test").data(), 4);
  return context;
}

TOpenSslLink::TOpenSslLink(const TScSecurityOptions& options, const TOpenSslContext& context)
    : ssl_(SSL_new(context.get()), SSL_free) {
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
    if (count < 1) throw SocketException("libssl is silent. " + errors_, ETIMEDOUT);
    return count;
  };
  Ours.OnClose = [this] { Pump(); };
  Ours.SetIsSecure(true);
}

void TOpenSslLink::Pump() {
  char buffer[4096];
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
