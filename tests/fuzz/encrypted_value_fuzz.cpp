// Decrypts arbitrary stored values. The first three bytes choose the settings and the field type.

#include "crypto/encryptor/encryptor.h"
#include "foundation/blob/blob.h"
#include "runtime/text/text.h"

using namespace xelvantis;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  TCREncryptor encryptor;
  // Each byte carries two independent choices, the remainder first and the quotient after it. A
  // first byte of 5 gives header 2 and action 1; a second byte of 9 gives hash 1 and cipher 2.
  encryptor.DataHeader = static_cast<TCREncDataHeader>(data[0] % 3);
  encryptor.InvalidHashAction = static_cast<TCRInvalidHashAction>(data[0] / 3 % 3);
  encryptor.HashAlgorithm = static_cast<TCRHashAlgorithm>(data[1] % 4);
  encryptor.SetEncryptionAlgorithm(static_cast<TCREncryptionAlgorithm>(data[1] / 4 % 7));
  encryptor.SetPassword("fuzz");

  // Starting from the tag spares the fuzzer from finding it.
  TBytes stored = encryptor.EncryptBuffer({});
  // Keeps at most the first 16 bytes of a genuine value, and the minimum stops a shorter one from
  // being padded.
  stored.resize(std::min<size_t>(stored.size(), 16));
  const TByteView rest(data + 3, size - 3);
  const TDataType types[] = {dtBytes, dtBlob, dtString, dtTextBlob, dtWideString, dtWideTextBlob};
  const TDataType type = types[data[2] % std::size(types)];
  // Text types hold the bytes as hex digits, so the prefix is spelled that way too. The rest is
  // appended raw and has to bring its own digits.
  if (type == dtString || type == dtTextBlob) stored = ToBytes(ToHex(stored));
  if (type == dtWideString || type == dtWideTextBlob)
    stored = ToBytes(AsBytes(ToUtf16(ToHex(stored))));
  Append(stored, rest);

  try {
    if (type == dtBlob) {
      const auto blob = MakeRef<TBlob>();
      blob->SetAsBytes(stored);
      // The quotient left from choosing the type, 0 to 42, is passed on: a byte of 13 means a blob
      // and 2.
      blob->Defrag(data[2] / std::size(types));
      encryptor.DecryptValue(*blob);
    } else {
      encryptor.DecryptValue(stored, type);
    }
  } catch (const Exception&) {
  }
  return 0;
}
