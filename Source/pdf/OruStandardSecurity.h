// Key, owner value, user value and permission computations of the PDF standard security
// handler (RC4, 40-bit keys with revision 2 or 128-bit keys with revision 3).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using TOruPaddedPassword = std::array<uint8_t, 32>;

// Security flags (integer property 7).
enum : uint8_t
{
    sfEncrypt = 0x01,
    sfAllowPrint = 0x02,
    sfAllowChange = 0x04,
    sfAllowCopy = 0x08,
    sfAllowAnnotations = 0x10,
    sfLowQualityPrint = 0x20,
};

// The key-length setting (integer property 15): 1 selects 128-bit keys, every other value
// the 40-bit variant.
inline bool Is128BitKeySetting(int32_t keyLengthSetting)
{
    return keyLengthSetting == 1;
}

// Key length in bytes: 5 or 16.
inline size_t KeyBytes(bool key128)
{
    return key128 ? 16 : 5;
}

// The first 32 bytes of the password, completed with the standard padding string.
TOruPaddedPassword PadPassword(std::string_view password);

// The permission word P for the security flags.
int32_t GetPermissions(uint8_t securityFlags, bool key128);

// The 32-byte owner value O. randomSeed is used only when both passwords are empty and then
// replaces the padded owner password; it must come from a secure random source.
std::string ComputeOwnerValue(std::string_view ownerPassword, std::string_view userPassword, bool key128,
                              const TOruPaddedPassword& randomSeed);

// The document key (5 or 16 bytes) from the user password, O, P and the first identifier.
std::string ComputeDocumentKey(std::string_view userPassword, std::string_view ownerValue, int32_t permissions,
                               std::string_view documentId, bool key128);

// The 32-byte user value U for the document key.
std::string ComputeUserValue(std::string_view documentKey, std::string_view documentId, bool key128);

// The RC4 key of object `objectNumber` (generation 0): min(key length + 5, 16) bytes.
std::string ComputeObjectKey(std::string_view documentKey, uint32_t objectNumber);

// RC4 over count bytes in place with the key of object `objectNumber`.
void EncryptObjectData(std::string_view documentKey, uint32_t objectNumber, uint8_t* data, size_t count);

// Everything the encryption dictionary needs, computed in the order O, key and U, P.
struct TOruEncryptionValues
{
    std::string OwnerValue;     // O, 32 bytes
    std::string UserValue;      // U, 32 bytes
    int32_t Permissions = 0;    // P
    std::string DocumentKey;    // 5 or 16 bytes
    bool Key128 = false;
};

TOruEncryptionValues ComputeEncryptionValues(std::string_view ownerPassword, std::string_view userPassword,
                                             uint8_t securityFlags, int32_t keyLengthSetting,
                                             std::string_view documentId, const TOruPaddedPassword& randomSeed);

// The body of the encryption dictionary: filter, revision, O, U and P.
std::string EncryptDictionaryBody(const TOruEncryptionValues& values);

// Overwrites key material and padded passwords before their memory is released.
void OruWipe(void* data, size_t count) noexcept;
