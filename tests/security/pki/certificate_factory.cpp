/*
 * Makes test keys and certificates by running the openssl program, with each step handing the next
 * a numbered file in one directory. SelfSign and Issue both lead to Sign, which finds or makes a
 * key, writes a request for it, has Configure write the settings and lets `openssl ca` sign. The
 * result is then read back into the library's own certificate type, so a test gets the files and
 * the object together.
 */
#include "security/pki/certificate_factory.h"

#include "runtime/text/text.h"
#include "support/process.h"

namespace xelvantis::test {

std::string OpenSsl(std::vector<std::string> arguments, std::string_view input) {
  arguments.insert(arguments.begin(), "openssl");
  return RunCommand({std::move(arguments), "openssl"}, input);
}

TCertificateRequest AuthorityRequest(std::string subject, std::string key) {
  return {
      .Subject = std::move(subject),
      .Key = std::move(key),
      .Extensions = {"basicConstraints = critical, CA:true", "keyUsage = critical, keyCertSign"}};
}

std::string TCertificateFactory::Save(std::string_view content) {
  // The counter rises before it is used, so the first file is 1.pem and no later call overwrites
  // an earlier file.
  std::string file = dir_ / Format("%d.pem", ++files_);
  WriteFile(file, content);
  return file;
}

std::string TCertificateFactory::GenerateKey(const std::string& kind) {
  std::vector<std::string> command{"genpkey", "-algorithm"};
  if (kind.starts_with("RSA:")) {
    // Only "RSA" is cut off and the colon stays: "RSA:1024" gives "rsa_keygen_bits:1024". This
    // case must come before the next one, whose "RSA" prefix would match it too.
    command.insert(command.end(), {"RSA", "-pkeyopt", "rsa_keygen_bits" + kind.substr(3)});
  } else if (kind.starts_with("RSA") || kind.starts_with("ED") || kind == "X25519") {
    command.push_back(kind);
  } else {
    // Every other kind is handed to openssl as a curve name.
    command.insert(command.end(), {"EC", "-pkeyopt", "ec_paramgen_curve:" + kind});
  }
  return Save(OpenSsl(command));
}

TIssuedCertificate TCertificateFactory::SelfSign(const TCertificateRequest& request) {
  return Sign(nullptr, request);
}

TIssuedCertificate TCertificateFactory::Issue(const TIssuedCertificate& issuer,
                                              const TCertificateRequest& request) {
  return Sign(&issuer, request);
}

std::string TCertificateFactory::Bundle(const std::vector<TIssuedCertificate>& certificates) {
  std::string text;
  for (const TIssuedCertificate& issued : certificates) text += ReadFile(issued.CertificateFile);
  return Save(text);
}

// Only `openssl ca` takes explicit dates, and it wants a database, so each signature gets its own.
std::string TCertificateFactory::Configure(const TCertificateRequest& request) {
  constexpr char kConfiguration[] = R"(
      [ca]
      default_ca = authority
      [authority]
      database = %s
      new_certs_dir = %s
      rand_serial = yes
      policy = any_name
      x509_extensions = extensions
      [any_name]
      [extensions]
      %s
  )";
  // The arguments fill the three %s in order. The database starts empty, so a subject issued
  // before cannot clash with this one.
  return Save(
      Format(kConfiguration, Save(""), dir_.Path().string(), Join(request.Extensions, "\n")));
}

TIssuedCertificate TCertificateFactory::Sign(const TIssuedCertificate* issuer,
                                             const TCertificateRequest& request) {
  const std::string key_file = request.KeyFile.empty() ? GenerateKey(request.Key) : request.KeyFile;
  const std::string request_file =
      Save(OpenSsl({"req", "-new", "-utf8", "-key", key_file, "-subj", request.Subject}));
  // The policy any_name lists no fields, and `openssl ca` drops subject fields that its policy
  // does not list unless -preserveDN is given.
  std::vector<std::string> command{"ca",       "-batch",           "-notext",    "-preserveDN",
                                   "-config",  Configure(request), "-in",        request_file,
                                   "-md",      request.Digest,     "-startdate", request.NotBefore,
                                   "-enddate", request.NotAfter};
  if (issuer == nullptr) {
    command.insert(command.end(), {"-selfsign", "-keyfile", key_file});
  } else {
    command.insert(command.end(), {"-cert", issuer->CertificateFile, "-keyfile", issuer->KeyFile});
  }
  if (request.SignWithPss) command.insert(command.end(), {"-sigopt", "rsa_padding_mode:pss"});
  const std::string certificate_file = Save(OpenSsl(command));

  auto certificate = std::make_shared<TScCertificate>();
  certificate->ImportFromFile(certificate_file);
  certificate->SetName(std::filesystem::path(certificate_file).stem());
  // A key of an unknown type, such as ED448, cannot be imported, so its certificate goes without
  // one and can still take part in a chain.
  if (certificate->GetKey().GetKeyType() != ktUnknown) {
    TScKey key;
    key.ImportFromFile(key_file);
    certificate->AttachPrivateKey(key);
  }
  return {certificate_file, key_file, certificate};
}

}  // namespace xelvantis::test
