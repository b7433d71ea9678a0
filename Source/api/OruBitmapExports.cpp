// Exports that let a host without GDI bitmaps hand pixels to the library.
#include <exception>
#include <string>

#include "Quov200A.h"
#include "common/OruByteReader.h"
#include "images/OruHostBitmaps.h"

namespace
{
uint32_t Register(std::unique_ptr<TOruBitmapObject> bitmap)
{
    return bitmap ? TOruHandles::Instance().Add(hkBitmap, std::move(bitmap)) : 0;
}
}

// The sizes come from the header, as GDI takes them: the host vouches for the memory
// behind Info and Bits. Nothing larger than the library's bitmap limit is read.
extern "C" ORUPDF_API uint32_t ORUPDF_CALL ORUPDF_CreateBitmap(const void* Info, const void* Bits)
{
    if (!Info || !Bits)
        return 0;
    try
    {
        const auto* info = static_cast<const uint8_t*>(Info);
        TOruDibHeader header;
        if (!ReadDibHeader(TOruByteReader(info, kDibHeaderSize), header))
            return 0;
        const uint64_t infoSize = OruDibInfoSize(header);
        const uint64_t bitsSize = OruDibBitsSize(header);
        if (infoSize == 0 || bitsSize == 0)
            return 0;
        return Register(OruMakeBitmap(
            std::string_view(static_cast<const char*>(Info), static_cast<size_t>(infoSize)),
            std::string_view(static_cast<const char*>(Bits), static_cast<size_t>(bitsSize))));
    }
    catch (const std::exception&)
    {
        return 0;                       // out of memory or a damaged header: no handle
    }
}

extern "C" ORUPDF_API uint32_t ORUPDF_CALL ORUPDF_LoadBitmapFile(const char* FileName)
{
    if (!FileName)
        return 0;
    try
    {
        return Register(OruLoadBitmapFile(FileName));
    }
    catch (const std::exception&)
    {
        return 0;                       // out of memory or a damaged file: no handle
    }
}

extern "C" ORUPDF_API int32_t ORUPDF_CALL ORUPDF_DeleteBitmap(uint32_t Handle)
{
    return TOruHandles::Instance().Remove(Handle, hkBitmap) ? 1 : 0;
}
