// Standard security handler: the encryption dictionary and the per-object encryption.
#include "pdf/OruSecurity.h"

#include "pdf/OruPdfDevice.h"

// TODO: RC4 encryption with 40-bit and 128-bit keys is not built yet. Until then no
// encryption dictionary is made and every string and stream passes unchanged.

std::string TQuovEncryptInfo::GetAsString()
{
    return std::string();
}

void TOruPDFDevice::WriteEncryptDictionary()
{
    FEncrypt.reset();
}

std::string TOruPDFDevice::EncryptText(int32_t, const std::string& text) const
{
    return text;
}

void TOruPDFDevice::EncryptBuffer(int32_t, char*, size_t) const {}
