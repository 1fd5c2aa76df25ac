/*
 * Holds the fixed texts of the encryptor's exceptions; in kUnsupportedType, Format puts the data
 * type in place of %s.
 */
#pragma once

namespace xelvantis::encryptor_messages {

inline constexpr char kInvalidKey[] = "Key is invalid. Set Key or Password first";
inline constexpr char kUnsupportedType[] = "Data type can't be encrypted: %s";
inline constexpr char kInvalidSize[] = "Invalid encrypted data size";
inline constexpr char kInvalidHash[] = "Encrypted data is corrupt - Invalid hash";

}  // namespace xelvantis::encryptor_messages
