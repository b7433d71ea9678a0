// Key derivation and the O, U and P values of the standard security handler.
#include "pdf/OruStandardSecurity.h"

#include <cstring>

#include "common/OruError.h"
#include "common/OruNumbers.h"
#include "common/OruText.h"
#include "pdf/OruMD5.h"
#include "pdf/OruRC4.h"

namespace
{
// Derives the values that password-based RC4 encryption of a PDF needs and encrypts object data
// with them. Passwords are first brought to 32 bytes; the owner value comes from them, the
// document key hashes the user password with that value, the permissions and the identifier, and
// the user value is made with the document key. ComputeEncryptionValues runs these steps in that
// order because each feeds the next. EncryptObjectData later turns the document key into a
// separate key for each object number. No state is kept between calls.
constexpr uint8_t kPadding[32] = {
    0x28, 0xbf, 0x4e, 0x5e, 0x4e, 0x75, 0x8a, 0x41, 0x64, 0x00, 0x4e, 0x56, 0xff, 0xfa, 0x01, 0x08,
    0x2e, 0x2e, 0x00, 0xb6, 0xd0, 0x68, 0x3e, 0x80, 0x2f, 0x0c, 0xa9, 0xfe, 0x64, 0x53, 0x69, 0x7a,
};

// Revision 3 hashes the digest 50 more times.
TOruMD5Digest Strengthen(TOruMD5Digest digest, bool key128)
{
    if (key128)
        for (int i = 0; i < 50; ++i)
        {
            // Each round hashes the full 16-byte digest of the round before, so it needs a fresh
            // context. Without key128 the digest passes through unchanged.
            TOruMD5Context context;
            MD5Init(context);
            MD5Update(context, digest.data(), digest.size());
            digest = MD5Final(context);
        }
    return digest;
}

// RC4 with the key, then (revision 3) 19 more passes with the key XORed with 1 to 19.
void CryptWithKeyRounds(const uint8_t* key, size_t keyLength, bool key128, uint8_t* data, size_t count)
{
    TOruRC4State state;
    RC4Init(state, key, keyLength);
    RC4Crypt(state, data, data, count);
    if (!key128)
        return;
    // Holds the longest key used here, 16 bytes; a larger keyLength would overrun it.
    uint8_t roundKey[16];
    for (uint8_t i = 1; i <= 19; ++i)
    {
        // Each round key is made from the original key, not from the previous round key: a key
        // byte 0x28 becomes 0x29 in round 1 and 0x3B in round 19.
        for (size_t k = 0; k < keyLength; ++k)
            roundKey[k] = uint8_t(key[k] ^ i);
        RC4Init(state, roundKey, keyLength);
        RC4Crypt(state, data, data, count);
    }
    OruWipe(roundKey, sizeof roundKey);
    OruWipe(&state, sizeof state);
}

const uint8_t* Bytes(std::string_view s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}
}

TOruPaddedPassword PadPassword(std::string_view password)
{
    TOruPaddedPassword padded;
    // A 6-byte password is followed by the first 26 padding bytes, an empty one becomes the whole
    // padding string, and bytes after the 32nd have no effect.
    const size_t used = password.size() < 32 ? password.size() : 32;
    std::memcpy(padded.data(), password.data(), used);
    std::memcpy(padded.data() + used, kPadding, 32 - used);
    return padded;
}

int32_t GetPermissions(uint8_t securityFlags, bool key128)
{
    // The bits added below are all clear in this base, so each addition acts as an OR. Print and
    // copy with a 128-bit key give 0xFFFFF0C0 + 0x804 + 0x10 = 0xFFFFF8D4, which is -1836 as a
    // signed value.
    uint32_t p = 0xFFFFF0C0u;
    // sfLowQualityPrint matters only together with sfAllowPrint and a 128-bit key; with a 40-bit
    // key, printing adds 0x04 either way.
    if ((securityFlags & sfAllowPrint) && key128 && !(securityFlags & sfLowQualityPrint))
        p += 0x804;   // printing and high-quality printing
    else if (securityFlags & sfAllowPrint)
        p += 0x04;
    if (securityFlags & sfAllowChange)
        p += 0x08;
    if (securityFlags & sfAllowCopy)
        p += 0x10;
    if (securityFlags & sfAllowAnnotations)
        p += 0x20;
    return int32_t(p);
}

std::string ComputeOwnerValue(std::string_view ownerPassword, std::string_view userPassword, bool key128,
                              const TOruPaddedPassword& randomSeed)
{
    TOruPaddedPassword source = !ownerPassword.empty() ? PadPassword(ownerPassword)
                                : !userPassword.empty() ? PadPassword(userPassword)
                                                        : randomSeed;
    TOruMD5Context context;
    MD5Init(context);
    MD5Update(context, source.data(), source.size());
    TOruMD5Digest digest = Strengthen(MD5Final(context), key128);
    OruWipe(source.data(), source.size());

    // The owner side supplies the key and the padded user password is the data, so whoever has the
    // owner password can decrypt O back to the padded user password.
    TOruPaddedPassword value = PadPassword(userPassword);
    CryptWithKeyRounds(digest.data(), KeyBytes(key128), key128, value.data(), value.size());
    OruWipe(digest.data(), digest.size());
    return std::string(reinterpret_cast<const char*>(value.data()), value.size());
}

std::string ComputeDocumentKey(std::string_view userPassword, std::string_view ownerValue, int32_t permissions,
                               std::string_view documentId, bool key128)
{
    // These must be the same bytes that are written as /O, since a reader hashes that entry to
    // reach the same key.
    OruAssert(ownerValue.size() == 32, "Owner value must have 32 bytes!");
    TOruPaddedPassword padded = PadPassword(userPassword);
    const uint32_t p = uint32_t(permissions);
    // Low byte first whatever the host's byte order: -1836 is hashed as D4 F8 FF FF.
    const uint8_t pBytes[4] = {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24)};

    TOruMD5Context context;
    MD5Init(context);
    // The order of these four updates is part of the key: a reader repeats it, and any change
    // yields a different key.
    MD5Update(context, padded.data(), padded.size());
    MD5Update(context, ownerValue.data(), ownerValue.size());
    MD5Update(context, pBytes, sizeof pBytes);
    MD5Update(context, documentId.data(), documentId.size());
    TOruMD5Digest digest = Strengthen(MD5Final(context), key128);
    OruWipe(padded.data(), padded.size());

    std::string key(reinterpret_cast<const char*>(digest.data()), KeyBytes(key128));
    OruWipe(digest.data(), digest.size());
    return key;
}

std::string ComputeUserValue(std::string_view documentKey, std::string_view documentId, bool key128)
{
    OruAssert(documentKey.size() == KeyBytes(key128), "Document key has the wrong length!");
    if (!key128)
    {
        // Revision 2 encrypts the padding string itself, in a single pass.
        std::string value(reinterpret_cast<const char*>(kPadding), 32);
        CryptWithKeyRounds(Bytes(documentKey), documentKey.size(), false, reinterpret_cast<uint8_t*>(value.data()),
                           value.size());
        return value;
    }
    TOruMD5Context context;
    MD5Init(context);
    MD5Update(context, kPadding, sizeof kPadding);
    MD5Update(context, documentId.data(), documentId.size());
    TOruMD5Digest digest = MD5Final(context);
    CryptWithKeyRounds(Bytes(documentKey), documentKey.size(), true, digest.data(), digest.size());
    std::string value(reinterpret_cast<const char*>(digest.data()), digest.size());
    // The digest fills only 16 of the 32 bytes; the rest is unencrypted filler to reach the fixed
    // length.
    value.append(reinterpret_cast<const char*>(kPadding), 16);
    return value;
}

std::string ComputeObjectKey(std::string_view documentKey, uint32_t objectNumber)
{
    OruAssert(!documentKey.empty() && documentKey.size() <= 16, "Document key has the wrong length!");
    // Room for the longest case: 16 key bytes, 3 of the object number and 2 of the generation.
    uint8_t input[21];
    const size_t n = documentKey.size();
    std::memcpy(input, documentKey.data(), n);
    // The low 24 bits of the number enter, low byte first: object 300 gives 2C 01 00.
    input[n] = uint8_t(objectNumber);
    input[n + 1] = uint8_t(objectNumber >> 8);
    input[n + 2] = uint8_t(objectNumber >> 16);
    input[n + 3] = 0;   // generation number, always 0
    input[n + 4] = 0;
    TOruMD5Context context;
    MD5Init(context);
    MD5Update(context, input, n + 5);
    TOruMD5Digest digest = MD5Final(context);
    OruWipe(input, sizeof input);
    // A 5-byte document key gives a 10-byte object key; a 16-byte one would give 21 and is capped
    // at the digest's 16.
    std::string key(reinterpret_cast<const char*>(digest.data()), n + 5 < 16 ? n + 5 : 16);
    OruWipe(digest.data(), digest.size());
    return key;
}

void EncryptObjectData(std::string_view documentKey, uint32_t objectNumber, uint8_t* data, size_t count)
{
    // Returns before the key is derived, so empty data passes even with a document key that
    // ComputeObjectKey would reject.
    if (count == 0)
        return;
    std::string key = ComputeObjectKey(documentKey, objectNumber);
    TOruRC4State state;
    // The keystream restarts on every call, so an object's data must be passed whole: two halves
    // in two calls differ from one pass. A second call with the same arguments restores the
    // original bytes.
    RC4Init(state, Bytes(key), key.size());
    RC4Crypt(state, data, data, count);
    OruWipe(&state, sizeof state);
    OruWipe(key.data(), key.size());
}

TOruEncryptionValues ComputeEncryptionValues(std::string_view ownerPassword, std::string_view userPassword,
                                             uint8_t securityFlags, int32_t keyLengthSetting,
                                             std::string_view documentId, const TOruPaddedPassword& randomSeed)
{
    TOruEncryptionValues values;
    values.Key128 = Is128BitKeySetting(keyLengthSetting);
    values.Permissions = GetPermissions(securityFlags, values.Key128);
    values.OwnerValue = ComputeOwnerValue(ownerPassword, userPassword, values.Key128, randomSeed);
    values.DocumentKey =
        ComputeDocumentKey(userPassword, values.OwnerValue, values.Permissions, documentId, values.Key128);
    values.UserValue = ComputeUserValue(values.DocumentKey, documentId, values.Key128);
    return values;
}

std::string EncryptDictionaryBody(const TOruEncryptionValues& values)
{
    // Only the entries are produced, without the enclosing dictionary brackets; DocumentKey is
    // left out.
    std::string body = "/Filter/Standard\n";
    body += values.Key128 ? "/R 3 /V 2 /Length 128" : "/R 2 /V 1";
    body += "\n/O";
    body += HexString(values.OwnerValue);
    body += "\n/U";
    body += HexString(values.UserValue);
    body += "\n/P ";
    body += IntToStr(values.Permissions);
    return body;
}

void OruWipe(void* data, size_t count) noexcept
{
    // Volatile keeps the stores: an ordinary fill just before the memory is released could be
    // dropped as having no effect.
    volatile auto* bytes = static_cast<volatile uint8_t*>(data);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = 0;
}
