// Stream objects: page and form content, images, font files; filters applied when written.
#include "pdf/OruPdfStream.h"

#include <zlib.h>

#include "Quov200A.h"
#include "common/OruError.h"
#include "common/OruNumbers.h"
#include "common/OruText.h"
#include "pdf/OruPdfDevice.h"
#include "pdf/OruPdfFilters.h"

// Keeps a stream's bytes in FData and the names of their decoders in FFilters until WriteStream
// sends both out. An encoder that takes effect replaces FData and puts its name in front, so a
// reader going left to right undoes the last encoding first. WriteStream compresses, applies the
// ASCII form, records the offset, encrypts and then empties the object; raw data skips the
// encoders.
void TOruPDFStream::BeginData()
{
    FData.clear();
    FData.reserve(4096);
    if (FKind == 'T')
    {
        // New page or form content starts without the matrix and text rotation written so far.
        if (Device)
            Device->FDCStack.MarkDirty();
        FFilters.clear();
    }
}

void TOruPDFStream::AddDctFilter(bool encode)
{
    if (encode)
        throw TOruError("Not impl.");
    // Only the name is added: the data must already be JPEG. The flag below keeps WriteStream from
    // compressing it again, even with FForceCompress.
    FFilters.insert(0, "/DCTDecode");
    FHasImageFilter = true;
}

void TOruPDFStream::AddCcittFilter(bool encode)
{
    if (encode)
        throw TOruError("Not impl.");
    // FHasImageFilter stays unset here, so WriteStream may still add Flate, giving
    // "/FlateDecode/CCITTFaxDecode".
    FFilters.insert(0, "/CCITTFaxDecode");
}

void TOruPDFStream::FlateEncode(TOruFlateLevel level)
{
    // Indexed by TOruFlateLevel, so the order must match the enum.
    static const int kZlibLevels[] = {0, 1, Z_DEFAULT_COMPRESSION, 9};
    const int zlibLevel = kZlibLevels[static_cast<int>(level)];
    std::string packed;
    if (FlateCompress(FData, zlibLevel, packed))
    {
        FData = std::move(packed);
        FFilters.insert(0, "/FlateDecode");
    }
    // Set even when FlateCompress fails; the data then stays plain and gets no filter name.
    FCompressed = true;
}

void TOruPDFStream::RunLengthEncode()
{
    if (FData.empty())
        return;
    std::string packed = RunLengthEncodeBytes(FData);
    // A result that is not shorter is dropped, and the data goes out without this filter.
    if (packed.size() >= FData.size())
        return;
    FData = std::move(packed);
    FFilters.insert(0, "/RunLengthDecode");
    FCompressed = true;
}

void TOruPDFStream::Ascii85Encode()
{
    FData = Ascii85EncodeBytes(FData);
    FFilters.insert(0, "/ASCII85Decode");
}

void TOruPDFStream::AsciiHexEncode()
{
    FData = AsciiHexEncodeBytes(FData);
    FFilters.insert(0, "/ASCIIHexDecode");
}

void TOruPDFStream::DecodeData()
{
    try
    {
        const std::string filters = UpperAscii(FFilters);
        // ASCII85 is the outer layer and has to come off before Flate.
        if (filters.find("ASCII85DECODE") != std::string::npos)
            FData = Ascii85DecodeBytes(FData);
        if (filters.find("FLATEDECODE") != std::string::npos)
        {
            std::string plain;
            if (!FlateDecompress(FData, plain))
                throw TOruError("Flate");
            FData = std::move(plain);
            FFilters.clear();
            FIsRaw = false;
        }
    }
    catch (const TOruError&)
    {
        throw TOruError("Problem in input PDF file");
    }
}

void TOruPDFStream::WriteStream()
{
    OruAssert(Device != nullptr, "Object has no owner");
    TOruPDFDevice& device = *Device;
    if (FIsRaw)
    {
        MarkWritten();
        // The value is used as read, without adding brackets.
        if (!FRawFilter.empty())
            FFilters = "\n/Filter " + FRawFilter;
    }
    else
    {
        if (!FHasImageFilter && ((!FCompressed && device.FSettings.Compression != 0) || FForceCompress))
        {
            if (device.FSettings.Compression == ORUPDF_COMPRESS_FAST)
                FlateEncode(TOruFlateLevel::Fastest);
            else if (device.FSettings.Compression == ORUPDF_COMPRESS_RUNLENGTH)
                RunLengthEncode();
            else
                FlateEncode(TOruFlateLevel::Best);
        }
        if (device.FSettings.AsciiArmour == 1)
            Ascii85Encode();
        else if (device.FSettings.AsciiArmour == 2)
            AsciiHexEncode();
        MarkWritten();
        if (!FFilters.empty())
            FFilters = "\n/Filter [" + FFilters + "]";
    }
    const std::string length1 = FLength1 != 0 ? " /Length1 " + IntToStr(FLength1) : std::string();
    device.WriteText(GetObjectHeader() + FExtraEntries + "/Length " + IntToStr(static_cast<int64_t>(FData.size())) +
                     FFilters + length1 + " >>\r\nstream\n");
    // Encryption follows the filters and works in place on the same number of bytes, so the
    // /Length already written still holds.
    EncryptBuffer(FData.data(), static_cast<int64_t>(FData.size()));
    device.WriteText(FData);
    device.WriteText("\nendstream\r\nendobj\n");
    // The swap releases the buffer, whereas clear() could keep its capacity.
    std::string().swap(FData);
    FFilters.clear();
}
