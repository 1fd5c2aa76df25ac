/*
 * Turns an error code into a fixed English text through one switch, with no state and no
 * formatting. The texts run roughly by area: general errors, SSH and SFTP, sockets, TLS, keys and
 * certificates, signed and encrypted messages, FTP, stream positions, SMTP and OAuth. Some are
 * templates with %s or %d, which the caller has to fill in before showing them. A code without a
 * case gets the common text after the switch.
 */
#include "crypto/error.h"

namespace xelvantis {

// The pointer is to a string with static lifetime, so a caller may keep it and must not free or
// change it. Codes are matched by name, so the order of the cases carries no meaning, and a second
// case for the same code does not compile. With no default in the switch, GCC and Clang can warn
// about an enumerator that has no case.
const char* ErrorMessage(TScErrorCode code) {
  // clang-format off
  switch (code) {
    case seSuccess: return "";
    case seInternalError: return "Internal Error";
    case seInvalidInputArgs: return "Invalid input arguments";
    // A template, unlike the text before it: the result still contains %s. Filled with "Size" it
    // reads "Invalid input argument: Size".
    case seInvalidInputArg: return "Invalid input argument: %s";
    case seNotOverriddenMethod: return "Method must be overridden in the inherited class";
    // Takes two arguments, the expected class first and the actual one second. Swapped arguments
    // would still format, but would state the opposite.
    case seInvalidObjectClass: return "Invalid object class: %s expected instead of %s";
    // The source comes first and the target second.
    case seAssignError: return "Cannot assign a %s to a %s";
    // Without a placeholder, because the encryptor passes it to EInvalidEncData as it stands. It
    // is raised for headerless hexadecimal text that breaks off at a bad character, and for a
    // decrypted length that runs past the end of the stored value.
    case seInvalidEncData: return "Encrypted data is corrupt";
    // Four codes for two sides and two states. The first two refuse a change while the client or
    // server is open, the last two while it is closed, so the code alone tells which condition
    // failed.
    case seClientOpened: return "Changing an option is not allowed when the client is open";
    case seServerOpened: return "Changing an option is not allowed when the server is open";
    case seClientClosed: return "Changing an option is not allowed when the client is closed";
    case seServerClosed: return "Changing an option is not allowed when the server is closed";
    case seInvalidCipherAlgorithm: return "Invalid cipher algorithm";
    case seInvalidHashAlgorithm: return "Invalid hash algorithm";
    case seInvalidCompressionAlgorithm: return "Invalid compression algorithm";
    case seInvalidPublicKeyAlgorithm: return "Invalid public key algorithm";
    case seInvalidKeyExchangeAlgorithm: return "Invalid key exchange algorithm";
    case seInvalidSignatureAlgorithm: return "Invalid signature algorithm";
    // Kept apart from seInvalidHashAlgorithm and seInvalidSignatureAlgorithm above, so a caller
    // can tell an unknown algorithm from an invalid one by its code.
    case seUnknownHashAlgorithm: return "Unknown hash algorithm";
    case seUnknownSignatureAlgorithm: return "Unknown signature algorithm";
    case seCompressionNotSupported: return "Compression is not supported by server";
    case seCompressorNotAssigned: return "Compressor is not assigned";
    // One of several timeouts with codes of their own: this one is about waiting for an incoming
    // connection, seConnectionTimeout about connecting, and seTimeoutSession about a session that
    // stopped responding.
    case seAcceptTimedOut:
      return "Error on accepting of incoming connection attempt: Accept timed out";
    case seConnectionNotSecure: return "Connection is not secure";
    case seSourceConnectionNotSecure: return "Source connection is not secure";
    case seInvalidReplyCode: return "Reply code is invalid: %s";
    // The argument is the bare name of the handler, since the words around it are already in the
    // text.
    case seEventHandlerNotDefined: return "The %s event handler is not defined";
    case seConnectionNotDefined: return "Connection is not defined";
    case seChannelNotDefined: return "SSH channel is not defined";
    case seConnectionTimeout: return "Connection timeout expired";
    case seCannotSendData: return "Cannot send data to server";
    case seCannotSendClientData: return "Cannot send data to client";
    case seCannotListenPF: return "Cannot listen forwarded port";
    case seHostKeysNotFound: return "Host keys not found";
    case seHostKeyNotVerifed: return "Host key not verified";
    case seUnexpectedEOP: return "Unexpected end of data packet";
    case seNoPacketReceived: return "Cannot authenticate - no packet received";
    case seAuthenticationFailed: return "Authentication failed ";
    case seTimeoutSession: return "Timeout expired, session has not responded";
    // The next five texts cover one negotiated kind of algorithm each: key exchange, host key,
    // encryption, compression and MAC. The code itself names the part on which the two sides found
    // no match, so no argument is needed.
    case seVerifyKeyExAlgFailed: return "The negotiation of key exchange algorithm is failed";
    case seVerifyHostKeyFailed: return "The negotiation of host key algorithm is failed";
    case seVerifyEncAlgFailed: return "The negotiation of encryption algorithm is failed";
    case seVerifyCompressAlgFailed: return "The negotiation of compression algorithm is failed";
    case seVerifyMacAlgFailed: return "The negotiation of mac algorithm is failed";
    case seInvalidServerVersion: return "Format of server version is invalid (%s)";
    // The number follows "SSH" without a space, so an argument of 2 ends the text with "SSH2".
    case seNotCompatibleServerVersion:
      return "The protocol version of server is not compatible for SSH%d";
    // Shows the offending size in decimal. The padding text below takes no argument, although it
    // also concerns a size.
    case seInvalidPacketSize: return "Packet size %d is invalid";
    case seInvalidPaddingSize: return "Received padding length exceeds packet size";
    case seEmptyUsername: return "User name is not set";
    case seClientNotDefined: return "Client not defined";
    case seOpenChannelError: return "Open Channel Error";
    // The key's name comes first and the algorithm second: "host" and "RSA" give "Algorithm of key
    // host is not RSA".
    case seBadKeyAlgorithm: return "Algorithm of key %s is not %s";
    case seNotDirectChannel: return "Direct mode must be set";
    case sePrivateKeyNotFound: return "Private key not found";
    case seNotEnoughData: return "There is no enough data to read";
    case seUnsupportedSessionType: return "Unsupported session type: %s";
    case seUnsupportedRequestType: return "Unsupported request type: %s";
    case seServerNotSupportShell: return "SSH server does not support shell";
    // The escaped quotes are part of the text and set off the names that SSH's Diffie-Hellman
    // exchange gives to the client's and the server's public values.
    case seClientE_OutOfRange: return "Client kex \"e\" is out of range";
    case seServerF_OutOfRange: return "Server kex \"f\" is out of range";
    // Together the next three texts let at most one of Remote, Dynamic and Direct be set. Each
    // names the switch to turn off: with Direct and Dynamic both set, it is Dynamic; with Dynamic
    // and Remote, it is Remote.
    case seRemoteAndDirectSet: return "Remote must be False when Direct is set";
    case seDynamicAndDirectSet: return "Dynamic must be False when Direct is set";
    case seRemoteAndDynamicSet: return "Remote must be False when Dynamic is set";
    case seChannelFailedAdministrativelyProhibited:
      return "Opening channel is administratively prohibited";
    case sePasswdNotSupported: return "SSH server does not support passwd command";
    case seUnknownReplyExtensionType: return "Unknown reply extension packet type";
    case seUnknownFileType: return "Unknown file type";
    case seUnknownTextHintValue: return "Unknown text-hint value";
    case seUnsupportedAttribute: return "Unsupported attribute";
    case seUnsupportedBlockMode: return "Unsupported block mode";
    case seUnsupportedExtensionName: return "Unsupported extension name";
    case seUnsupportedFileAttrData: return "Unsupported file attributes data";
    case seServerNotSupportSFTP: return "SSH server does not support SFTP protocol";
    // The set of operations differs between SFTP versions, so the same request may be valid on a
    // connection that negotiated another one.
    case seUnsupportedSFTPOperation: return "Current SFTP version does not support this operation";
    case seUnknownSFTPClientVersion: return "Unknown SFTP client version";
    case seUnknownSFTPServerVersion: return "Unknown SFTP server version";
    case seSFTPClientActive: return "Cannot perform initialization on an active SFTP client";
    case seInvalidFileHandle: return "Invalid file handle";
    case seStreamReadError: return "Stream read error";
    // The detail goes after the colon, and an empty one leaves the text ending in a colon and a
    // space. Outside text belongs in the argument and not in the template, because a percent sign
    // in it would be read as a placeholder.
    case seSFTPServerError: return "SFTP server error occurred: %s";
    case sePathNotAllowed: return "Path is not allowed";
    case seImpersonationLogonUserFail: return "Impersonation logon user fail: %s";
    case seImpersonateUserFail: return "Impersonate user fail: %s";
    case seSFTPInitializationFail: return "SFTP Initialization fail: %s";
    case seOperationNotAllowedWhenNonBlocking:
      return "The operation is not allowed when NonBlocking is True";
    // The two interruptions by the user have codes apart from the stream and server errors, so
    // that a caller can treat a deliberate stop differently from a failure.
    case seFileDownloadInterrupted: return "File download interrupted by user";
    case seFileUploadInterrupted: return "File upload interrupted by user";
    // The prefix "Protocol error: " is spelled out in this text and the five after it, as nothing
    // here puts texts together. A change of wording has to be made in all six.
    case seUnexpectedPacketType: return "Protocol error: unexpected packet type";
    case seUnknownMessageType: return "Protocol error: unknown message type";
    case seUnexpectedPacket: return "Protocol error: unexpected packet";
    case seInvalidMessage: return "Protocol error: message is invalid";
    case seInvalidMessageLength: return "Protocol error: message length is invalid";
    case seCorruptMessage: return "Protocol error: message is corrupt";
    case seSocketClosed: return "Socket closed. Cannot receive data";
    case seConnectionClosed: return "Connection is closed";
    // The line break puts the other side's message on a line of its own. Where there is no such
    // message, seConnectionClosed gives a complete sentence without an argument.
    case seConnectionClosedWithMessage:
      return "Connection was closed by the other side with message: \r\n%s";
    case seWrongHostname: return "Wrong host name";
    case seWrongPort: return "Wrong port number";
    case seHashVerificationNotCorrespond:
      return "The computed hash verification does not correspond to the recieved";
    case seCannotWriteSocketData: return "Cannot write data to socket";
    case seSocketNotConnected: return "Socket not connected";
    case seInvalidEllipticCurveName: return "Invalid Elliptic Curve name";
    case seUnknownProtocolVersion: return "Unknown protocol version";
    // This and the next two texts reject a ServerHello, and each names the value that was refused:
    // the random, the session ID or the key share.
    case seIllegalRandomParameter:
      return "Illegal random parameter was received in the ServerHello message";
    case seIllegalSessionIDParameter:
      return "Illegal session ID parameter was received in the ServerHello message";
    case seIllegalKeyShareParameters:
      return "Illegal Key Share parameters were received in the ServerHello message";
    // The first of these two texts objects to the ServerKeyExchange message being sent at all, the
    // second to the length of the public key inside it.
    case seErrorServerKeyExchangeNonExportable:
      return "The ServerKeyExchange message should not be sent for non-exportable ciphers";
    case seErrorServerKeyExchangePublicKey:
      return "The server public key from the ServerKeyExchange message is of non-exportable length";
    // The peer may be either side of the connection; the code after this one is specifically about
    // the server's certificate.
    case sePeerCertificateNotReceived:
      return "The peer certificate for authentication was not received from the other side";
    case seServerCertificateNotReceived:
      return "The server certificate for authentication was not received from server";
    case seECurveDomainTypeNotSupported: return "Elliptic Curve domain type is not supported";
    case seErrorHandshakeProcedure:
      // The compiler joins adjacent literals with nothing between them, so the space before the
      // first closing quote is needed. Without it the text would read "datawas received".
      return "The handshake procedure was not completed successfully before application data "
             "was received";
    // The limit of 1024 bits is part of the text here, in the next message and in
    // seSmallCertificateKeyLength. A check that uses another limit needs these texts changed with
    // it.
    case seErrorPublicKeyLength: return "The pulic key length should be at least 1024 bits";
    case seErrorDiffieHelmanKeyLength:
      return "The Diffie-Helman key length should be at least 1024 bits";
    // TLS alerts are identified by a number, which is shown in the brackets: 40, a handshake
    // failure, appears as "[40]".
    case seFailureAlert: return "The other side has sent a failure alert: [%d]";
    case seNotAgreeOnProtocol:
      return "The client and server could not agree on the protocol version to use";
    case seMissingExtension: return "Required extension is missing";
    case seNormalConnectionIsNotSupported:
      return "Only changing from a normal connection to a secure connection is supported";
    case seServerCertificateNotSpecified: return "The server certificate is not specified";
    case seCertificateMustBePrivate:
      return "If a certificate is specified, it must have a private key";
    case seSsl3PseudoRandomError:
      return "The SSL3 pseudo random function can only output 416 bytes";
    case seInvalidOperation: return "Invalid operation";
    case seWrongExtensionData: return "Wrong extension data";
    // Invalid information is a matter of what the other side sent, while a denial is a refusal to
    // renegotiate, hence two codes.
    case seInvalidRenegotiationInfo: return "Invalid renegotiation info";
    case seRenegotiationDenied: return "Renegotiation is denied";
    // Four texts about TLS extensions take a name: an unknown class, an unsupported extension, one
    // received twice and a class present twice. The last two differ in that
    // seReceivedExtensionDuplicated concerns what the other side sent.
    case seUnknownExtensionClass: return "Unknown extension class type: %s";
    case seUnsupportedExtension: return "Unsupported extension: %s";
    case seReceivedExtensionDuplicated: return "Received extension is duplicated: %s";
    case seDataSentAfterShutdown:
      return "Invalid SSL server behaviour - data was sent after the shutdown alert";
    case seSessionTicketDenied: return "Session Ticket extension is denied";
    case seSourceSessionTicketAbsent: return "Source client does not have Session ticket";
    case seExtensionClassDuplicated: return "Extension class is duplicated: %s";
    // Two separate demands on a certificate: that it fits what the CertificateRequest message asks
    // for, and that it fits the required signature algorithms. A certificate may meet one and fail
    // the other.
    case seCertificateNotCorrespondToCertificateRequest:
      return "The certificate does not correspond to the received Certificate Request";
    case seCertificateNotCorrespondToRequiredSignatureAlgorithms:
      return "The certificate does not correspond to the required signature algorithms";
    case seInvalidSignatureSchemeAlgorithm: return "Invalid Signature Scheme algorithm";
    // In TLS 1.3 a client only returns a cookie that the server gave it in a HelloRetryRequest, so
    // its first ClientHello cannot have one yet.
    case seCookiesInInitialClientHello:
      return "Client must not use cookies in its initial ClientHello";
    case seSSLNegotiationCommandFailed: return "SSL negotiation command is failed";
    case seExtendedMasterSecretModeRequired: return "The Extended Master Secret mode is required";
    case seDuplicateKExNamedGroup: return "KEx named group is duplicated";
    case seSesionTicketTimeExpired: return "Sesion ticket time expired";
    // The class name is plain text in this message and the next, so renaming the class does not
    // change them.
    case seCryptoAPIStorageNotSupportUsers:
      return "TScCryptoAPIStorage does not support the Users list";
    case seCryptoAPIStorageNotSupportCRLs:
      return "TScCryptoAPIStorage does not support the CRLs list";
    // The argument opens the sentence, so it has to be capitalized by the caller. With "Key" the
    // result equals the text of seKeyNotReady below, which needs no formatting.
    case seObjNotReady: return "%s is not ready";
    case seKeyNotReady: return "Key is not ready";
    case seBrokenKey: return "Key is broken";
    case seStorageNoSet: return "Storage is no set";
    case seIPCorruptData: return "Invalid PKCS1 padding, data is corrupt";
    // A keyed hash takes in its key before the data, so a key set after the first write could not
    // apply to what has already been hashed.
    case seHashChangedAfterWrite:
      return "Hash key cannot be changed after the first write to the stream";
    case sePositiveOverflow: return "Value positive overflow";
    case seNegativeUnderflow: return "Value negative underflow";
    // An inverse modulo n exists only for a value that shares no factor with n. Modulo 4, 3 is its
    // own inverse, since 9 leaves 1, but 2 has none.
    case seValueHasNoInverse: return "The BigInteger value has no inverse";
    // The upper bound is what ten digits and 26 letters can express with one character per digit.
    case seInvalidBigIntegerRadix: return "Radix must be in following range: [2..36]";
    // By this rule a count of 256 passes and one of 200 does not.
    case seBitCountMultiple: return "BitCount must be divisible 128";
    case seUseGenerateECMethod: return "Use the GenerateEC method to generate ECC key";
    case seNotPositiveExponents: return "Only positive exponent is allowed";
    case seCSPError: return "CryptoServiceProvider Error";
    // In this group each text names the one thing that the chosen key format cannot go with: a
    // public key alone, an elliptic curve key, a passphrase or a comment.
    case seNotCompatibleFormatWithPublicKeyOnly:
      return "KeyFormat is not compatible with the PublicKeyOnly mode";
    case seNotCompatibleFormatWithECKey:
      return "Key format is not compatible with the Elliptic Curve key";
    case seNotCompatibleFormatWithPassphrase: return "KeyFormat does not support Passphrase";
    case seNotCompatibleFormatWithComment: return "KeyFormat does not support Comments";
    case seNullName: return "Name cannot be empty";
    // Signing and decrypting both need the private half of a key pair; the public half serves only
    // to verify and encrypt.
    case seCannotSignData: return "The data can not be signed by a non private key";
    case seCannotDecryptData: return "The data can not be decrypted by a non private key";
    // DSA is a signature scheme without an encryption operation, so this concerns the kind of key
    // and holds even when the private half is present.
    case seDSACannotEncrypt: return "The data can not be encrypted by a DSA key";
    case seECCannotEncrypt: return "The data can not be encrypted by a EC key";
    case seCipherNotSupported: return "This cipher algorithm is not supported";
    case seKeyAuthNotSupported: return "Public key authentication is not permitted for this user";
    case seWrongDataFormat: return "Wrong data format";
    case seObjectNotFound: return "Object not found";
    case seKeyPathNotFound: return "KeyPath not found";
    case seObjectAlreadyExists: return "An object named %s already exists";
    case seKeyNotPrivate: return "Key not private";
    // Objects, users and certificates each have one code for a missing name and another for a
    // duplicate, so the code tells both the kind of item and the problem.
    case seObjNameMissing: return "Object name missing";
    case seDuplicateObjName: return "Object name is duplicated";
    case seUserNameMissing: return "User name missing";
    case seDuplicateUserName: return "User name is duplicated";
    case seCertificateNameMissing: return "Certificate name missing";
    case seDuplicateCertificateName: return "Certificate name is duplicated";
    case seCertificateNotExists: return "Certificate not exists";
    case seCertificateNotReady: return "Certificate is not ready";
    case seCRLNotReady: return "CRL is not ready";
    case seLargeExpLength: return "Exponent length is too large";
    case seCertificateNotValid: return "The certificate is not valid";
    // Covers a certificate that is not valid yet as well as one that has expired; the text does
    // not say which.
    case seCertNotValidityPeriod: return "The certificate is not within its validity period";
    // Basic constraints state whether a certificate may issue others. Absent and invalid
    // constraints share this code, so a caller cannot tell them apart.
    case seCertCANotValid:
      return "The basic constraints of the certificate are not valid, or they are missing";
    case seCertKeyUsageNotValid: return "The certificate key usage extension is not valid";
    // Each link of a chain is found by name: the issuer of a certificate has to be the subject of
    // the one above it.
    case seIssuerNotEqualSubject:
      return "The certificate issuer is not equal to the parent certificate subject";
    case seInvalidSubjectName:
      return "The certificate subject name is not complies the server DNS name";
    case seCertNotTrusted: return "The certificate is not trusted by the trust provider";
    case seCertSignatureNotValid: return "The certificate signature is not valid";
    // This and the next text concern the kind of signature, whereas seCertSignatureNotValid above
    // is for one that is not valid in itself.
    case seInsecureSignature: return "The certificate has insecure signature";
    case seForbiddenSignature: return "The certificate has forbidden signature";
    case seInvalidPolicies: return "The certificate policies extension is not valid";
    // X.509 lets a reader ignore an unknown extension unless it is marked critical; then the
    // certificate has to be rejected.
    case seUnknownCriticalExtension: return "The certificate contains unknown critical extension";
    // Of these three results only seCertificateIsRevoked says something about the certificate. The
    // other two mean that the list could not answer the question.
    case seCRLNotFound: return "The CRL is not found";
    case seCRLIsNotValid: return "The CRL is not valid";
    case seCertificateIsRevoked: return "The certificate is revoked";
    case seNonCertificate: return "Data does not contain a certificate";
    case seEmptyStorageName: return "The storage name cannot be empty";
    case seErrorRequestingIssuer: return "An error occurred when requesting the issuer name";
    case seErrorRequestingSubject: return "An error occurred when requesting the subject name";
    case seCannotFindCertificate: return "The certificate could not be found in the storage";
    // Like the next three texts and seUnableVerifyCert, this one ends in a placeholder for the
    // cause, so it is incomplete until formatted.
    case seBadKeyData: return "Could not import key from the data: %s";
    case seErrorSigningData: return "An error occurred when signing data: %s";
    case seErrorVerifyingData: return "An error occurred when verifying data: %s";
    case seErrorEncryptingData: return "An error occurred when encrypting data: %s";
    case seUnableFindCertChain: return "Unable to find the certificate chain";
    case seUnableVerifyCert: return "Unable to verify the certificate: %s";
    case seDistinguishedNameNotFound: return "Distinguished name %s not found";
    case seCertStorageCannotBeChanged: return "Ceritificate's storage cannot be changed";
    case seWrongCertContext: return "Wrong certificate context";
    case seWrongCRLContext: return "Wrong CRL context";
    case seCertKeyCannotBeChanged: return "Certificate key cannot be changed";
    case seCannotOpenRegistry: return "Cannot access a registry key";
    case seCannotFindProviderName: return "Cannot find specified provider name";
    case seChangingReadOnlyStorage: return "Cannot change read-only storage";
    case seUnknownAlgorithm: return "Unknown algorithm %s";
    case seUnknownMGFId: return "Unknown mask generation function identifier";
    case seImproperPaddingMode: return "Padding mode is improper";
    case seChangingReadOnlyObject: return "Object is read-only and cannot be changed";
    // In the non-adjacent form no two neighbouring digits are nonzero, and digits may be negative:
    // 7 is written as 8 - 1, with the digits 1, 0, 0, -1.
    case sewNAFError: return "Error on Non-Adjacent Form comptuting";
    // The point at infinity is the neutral element of a curve's group and has no ordinary x and y
    // coordinates.
    case sePointInfinitive: return "Point is Infinitive";
    case seUnknownECParametersFormat: return "Unknown EC parameters format";
    case seUnsupportedECParameters: return "Unsupported EC parameters";
    case seUnknownEllipticCurveId: return "Unknown Elliptic Curve identifier";
    case seECCryptographyNotInitialized: return "ECCryptography is not initialized";
    case seWrongECPointFormat: return "Wrong Elliptic Curve point format";
    case seWrongEllipticCurvesParameters: return "Wrong Elliptic Curves parameters";
    case sePreHashTypeNotSupported: return "This PreHash type is not supported";
    case seWrongPKCS12Context: return "Wrong PKCS #12 format";
    case sePKCS12DataBroken: return "PKCS #12 data is broken";
    case seCertificateSignNotSet: return "CertificateSign is not set";
    case seCertificateEncNotSet: return "CertificateEnc is not set";
    case sePasswordNotSpecified: return "Password not specified";
    case seUnsupportedKeyEncryption: return "Unsupported key encryption";
    case seUnsupportedBCryptParameters: return "Unsupported BCrypt parameters";
    case seUnexpectedEndStorageContent: return "Unexpected end of storage item content";
    case seEmptyFileExtension: return "Empty file extension is not supported";
    case seCannotConvert: return "Value cannot be converted to specified data type";
    case seChoiceLexemNotDefined: return "Choice lexem is not defined";
    case seDataTypeIsSet: return "Data type is already set";
    // The apostrophes belong to the template, so the caller passes the bare word: "END" gives
    // "Lexem 'END' not found".
    case seLexemNotFound: return "Lexem '%s' not found";
    case seCertificateNotCorrespondToRecipient:
      return "The certificate does not correspond to the recipient identifier";
    case seNullSubjectKeyIdentifier: return "The subject key identifier cannot be empty";
    // Applies when both sources are absent; either a storage or a certificate alone is enough to
    // avoid it.
    case seStorageAndCertNoSet: return "Neither storage nor certificate is specified";
    case seCertificateNotDefined: return "The certificate is not defined";
    case seUnknownCertFormat: return "Unknown certificate format";
    case seContentDataNotFound: return "Content data not found";
    case seSignatureNotFound: return "Signature not found";
    case seInvalidIdentifierType: return "Invalid identifier type";
    case seInvalidRecipientInfo: return "Invalid recipient info type";
    case seRecipientInfoNotSupported: return "The recipient info type is not supported";
    case seEncryptionAlgorithmReadOnly:
      return "Encryption algorithm can be changed only by the Init method";
    // This and the next text state an order of calls: encryption or signing has to be finished
    // before the message is encoded.
    case seDataNotEncrypted: return "Data must be encrypted before encoding";
    case seDataNotSigned: return "Data must be signed before encoding";
    case seSmallCertificateKeyLength:
      return "The message should not be encrypted because the certificate key length should "
             "be at least 1024 bits";
    // The first literal ends in a space for the same reason as in seErrorHandshakeProcedure: the
    // two pieces are joined directly.
    case seRecipientInfoNotFound:
      return "Recipient Info matching the specified certificate not found in the Recipient "
             "Infos list";
    case seInvalidSignature: return "The signature is corrupt or invalid";
    // Separates a digest that is absent from the signer information from one that is there but
    // fails verification, which is seInvalidMessageDigest.
    case seMessageDigestNotExists:
      return "The signer information does not contain the stored message digest";
    case seInvalidMessageDigest:
      return "Data integrity of the message signer information is not verified";
    case seAttributeCannotBeIncluded: return "The %s attribute cannot be included manually";
    // Signed and enveloped data are different content types of cryptographic messages, the first
    // for signatures and the second for encryption to recipients.
    case seNotSignedData: return "Data type is not signed data type";
    case seNotEnvelopedData: return "Data type is not enveloped data type";
    case seFTPClientActive: return "FTP client is already connected";
    case seFTPClientNotConnected: return "FTP client not connected";
    case seFTPServerError: return "FTP server error occurred: %s";
    case seFTPInvalidPortFormat: return "Invalid Port format: %s";
    case seFTPOperationCancelled: return "Operation is cancelled";
    case seFTPSetNoPassiveModeWithUseNATFastConnection:
      return "Can not set non passive mode when UseNATFastConnection is set";
    // The classic PORT and PASV commands can carry only IPv4 addresses, so IPv6 needs the extended
    // ones.
    case seFTPSetUseExtendedDataAddressWithIPv6:
      return "UseExtendedDataAddress must be True when IPVersion is IPv6";
    case seFTPSetUseExtendedDataAddressWithUseNATFastConnection:
      return "UseExtendedDataAddress must be True when UseNATFastConnection is set";
    // Both this setting and EncryptDataChannel depend on TLS, and each has its own text for a
    // missing TLS. seFTPEncryptionNoCompatibility names the two together.
    case seFTPSetUseClearingControlChannelWithNoTLS:
      return "Can not set UseClearingControlChannel when TLS is no used";
    case seFTPSetEncryptDataChannelWithNoTLS:
      return "Can not set EncryptDataChannel when TLS is no used";
    // A rule of order and not of combination: the setting has to be made before the CCC command,
    // which ends encryption of the control channel.
    case seFTPSetEncryptDataChannelAfterCCC:
      return "Can not set EncryptDataChannel after CCC command was sent";
    case seFTPEncryptionNoCompatibility:
      return "EncryptDataChannel and UseClearingControlChannel must be False when TLS "
             "protocol is no used";
    // In a site to site transfer two servers exchange the data directly. The texts that follow
    // therefore ask for both connections to agree on IP version, transfer mode and data
    // protection.
    case seFTPSiteToSiteWhenNATFastConnection:
      return "Site to Site transfer is not permitted when NAT fast connection is used";
    case seFTPIPVersionsDifferent: return "IP versions must be the same";
    case seFTPTransferModesDifferent: return "Transfer modes must be the same";
    case seFTPDataProtectionDifferent:
      return "Data protection is different on site to site transfer";
    case seFTPSSCNNotSupported: return "SSCN is not supported on both servers";
    case seStartPositionMoreSize: return "Start position can not be more than Size";
    case seStartPositionMoreEnd: return "Start position can not be more than End position";
    case seStartPositionMorePosition: return "Start position can not be less than Position";
    case sePositionMoreSize: return "Position can not be more than Size";
    // Consumed may not fall behind Position, nor Examined behind Consumed. With Position at 10, a
    // consumed position of 8 is refused here; 12 passes, but an examined position of 11 then fails
    // the next rule.
    case seConsumedPositionLessPosition: return "Consumed position can not be less than Position";
    case seExaminedPositionLessConsumed: return "Examined position can not be less than Consumed";
    case sePositionChanged: return "Position was be changed in another thread";
    case seSizeCanNotBeChanged: return "Size can not be changed";
    // SMTP has the same three codes as FTP above: the server's error with its detail, already
    // connected and not connected.
    case seSMTPServerError: return "SMTP server error occurred: %s";
    case seSMTPClientActive: return "SMTP client is already connected";
    case seSMTPClientNotConnected: return "SMTP client not connected";
    case seAttachCannotBeEncodedWhenTransferEncodingSet:
      return "Message attachments cannot be encoded when ContentTransferEncoding is set";
    case seSASLNotReady: return "The specified SASL handlers are not ready";
    case seSASLNotSupported: return "The specified SASL handlers are not supported: %s";
    case seSASLMechanismRequired: return "SASL mechanism is required to authenticate server";
    case seUnknownOTPMethod: return "Unknown OTP method";
    case seClientIdNotDefined: return "The ClientId is not defined";
    case seClientSecretNotDefined: return "The ClientSecret is not defined";
    // A malformed response could not be understood, whereas seOAUTH2AuthorizationError reports an
    // error in the authorization itself. Both take the detail as their argument.
    case seMalformedAuthResponse: return "Malformed OAUTH2 authorization response: %s";
    case seOAUTH2AuthorizationError: return "OAUTH2 authorization error: %s";
    case seTimeoutWithoutReceivingMessage:
      return "Timeout elapsed without receiving an access token from OAUTH2 server";
    // The general form for a missing setting: the argument is the property's bare name. ClientId
    // and ClientSecret have fixed texts of their own above.
    case sePropertyNotDefined: return "The %s property is not defined";
  }
  // clang-format on
  return scconsts::sunknown;
}

}  // namespace xelvantis
