// Standard security handler: the encryption dictionary and the per-object encryption.
#include "pdf/OruSecurity.h"

#include <cstring>

#include "common/OruError.h"
#include "pdf/OruPdfDevice.h"
#include "platform/OruIds.h"
#include "platform/OruPlatform.h"

// Derives the document key and the encryption dictionary from passwords and settings, then
// encrypts the data of single objects with that key. PrepareEncryptDictionary drops the former
// state and lets GetAsString compute the body and store the key in the device before FEncrypt is
// set. While FEncrypt is null, EncryptBuffer changes nothing, so preparation must precede the
// first data to be encrypted.
TQuovEncryptInfo::TQuovEncryptInfo(TOruPDFDevice* device, const TOruPaddedPassword& randomSeed)
    : TOruCustomPDFType(device), FRandomSeed(randomSeed)
{
    // A reader needs this dictionary to derive the key, so its own strings must stay unencrypted.
    FNoEncrypt = true;
}

TQuovEncryptInfo::~TQuovEncryptInfo()
{
    OruWipe(FRandomSeed.data(), FRandomSeed.size());
}

std::string TQuovEncryptInfo::GetAsString()
{
    // The owner value may come from random bytes: the body is computed once.
    if (!FBody.empty())
        return FBody;
    TOruPDFDevice& device = *Device;
    // The document ID goes into the computed values and has to be final by now.
    const std::string_view id(reinterpret_cast<const char*>(device.FDocumentId.data()), device.FDocumentId.size());
    TOruEncryptionValues values = ComputeEncryptionValues(device.FSettings.OwnerPassword, device.FSettings.UserPassword,
                                                          device.FSettings.SecurityFlags, device.FSettings.KeyLength, id, FRandomSeed);
    // The seed is not needed again, since later calls return FBody.
    OruWipe(FRandomSeed.data(), FRandomSeed.size());

    device.FDocumentKey.fill(0);
    std::memcpy(device.FDocumentKey.data(), values.DocumentKey.data(), values.DocumentKey.size());
    device.FDocumentKeySize = static_cast<int32_t>(values.DocumentKey.size());
    OruWipe(values.DocumentKey.data(), values.DocumentKey.size());
    FBody = EncryptDictionaryBody(values);
    return FBody;
}

void TOruPDFDevice::WriteEncryptDictionary()
{
    // A dictionary prepared but not yet written is used as it is; preparing again could replace
    // the key that earlier objects were encrypted with.
    if (FEncrypt && !FEncrypt->FWritten && (FSettings.SecurityFlags & sfEncrypt) != 0)
    {
        FEncrypt->WriteObject();
        return;
    }
    PrepareEncryptDictionary();
    if (FEncrypt)
        FEncrypt->WriteObject();
}

std::string TOruPDFDevice::EncryptDictionaryText()
{
    OruAssert(FEncrypt != nullptr, "Document is not encrypted!");
    return FEncrypt->GetAsString();
}

void TOruPDFDevice::PrepareEncryptDictionary()
{
    FEncrypt.reset();
    OruWipe(FDocumentKey.data(), FDocumentKey.size());
    FDocumentKeySize = 0;
    if ((FSettings.SecurityFlags & sfEncrypt) == 0)
        return;

    // Without passwords the owner key comes from random bytes; they protect the owner's
    // rights, so only the system's secure source will do.
    TOruPaddedPassword seed{};
    // The random source is asked only when both passwords are empty. A failure throws while
    // FEncrypt is still null.
    if (FSettings.OwnerPassword.empty() && FSettings.UserPassword.empty() && !FPlatform.Ids.RandomBytes(seed.data(), seed.size()))
        throw TOruError("Cannot read the system's random source!");
    auto encrypt = std::make_unique<TQuovEncryptInfo>(this, seed);
    OruWipe(seed.data(), seed.size());
    // Only a dictionary computed in full, with its key, makes the document encrypted.
    encrypt->GetAsString();
    FEncrypt = std::move(encrypt);
}

std::string TOruPDFDevice::EncryptText(int32_t objectNumber, const std::string& text) const
{
    std::string result = text;
    EncryptBuffer(objectNumber, result.data(), result.size());
    return result;
}

void TOruPDFDevice::EncryptBuffer(int32_t objectNumber, char* data, size_t count) const
{
    if (!FEncrypt || count == 0)
        return;
    // The key has 5 or 16 bytes, that is 40 or 128 bits.
    OruAssert(FDocumentKeySize == 5 || FDocumentKeySize == 16, "Document key is not computed!");
    const std::string_view key(reinterpret_cast<const char*>(FDocumentKey.data()), size_t(FDocumentKeySize));
    // The object number goes in with the key, so it must be the number the object is written
    // under.
    EncryptObjectData(key, static_cast<uint32_t>(objectNumber), reinterpret_cast<uint8_t*>(data), count);
}
