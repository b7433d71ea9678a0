// Metafile bytes behind a handle the library issues to a host.
#include "platform/OruMetafileHandle.h"

#include <memory>

#include "common/OruByteReader.h"
#include "platform/OruPlatform.h"
#include "platform/OruWmfConverter.h"

bool TOruMetafileHandle::LooksEnhanced(const std::string& bytes)
{
    TOruByteReader r(bytes);
    // The header reaches at least to szlMillimeters (offset 80, 8 bytes).
    if (!r.Has(88))
        return false;
    const uint32_t type = r.U32LE();
    const uint32_t size = r.U32LE();
    r.Seek(40);
    const uint32_t signature = r.U32LE();
    // The size field may be smaller than the data, so bytes after the metafile are accepted; a
    // size larger than the data means a cut-off file and is refused.
    return type == 1 && signature == 0x464D4520 && size >= 88 && size <= bytes.size();
}

uint32_t TOruMetafileHandle::AddEnhanced(std::string bytes)
{
    if (!LooksEnhanced(bytes))
        return 0;
    return TOruHandles::Instance().Add(hkMetafile, std::make_unique<TOruMetafileHandle>(std::move(bytes), false));
}

uint32_t TOruMetafileHandle::AddWindows(std::string_view bytes)
{
    TOruWmfConversion converted = OruConvertWmf(bytes, OruLinuxPlatform().CodePages);
    if (converted.Emf.empty())
        return 0;
    // The flag is true also when the conversion returned an enhanced metafile that was embedded in
    // the Windows one.
    return TOruHandles::Instance().Add(hkMetafile,
                                       std::make_unique<TOruMetafileHandle>(std::move(converted.Emf), true));
}

uint32_t TOruMetafileHandle::AddEither(std::string bytes)
{
    // The test has to come before the move, because a failed test must leave the bytes intact for
    // the Windows conversion.
    if (LooksEnhanced(bytes))
        return AddEnhanced(std::move(bytes));
    return AddWindows(bytes);
}
