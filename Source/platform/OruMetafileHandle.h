// Metafile bytes behind a handle the library issues to a host.
#pragma once

#include <cstdint>
#include <string>

#include "platform/OruHandles.h"

/// Largest metafile the library takes (1 GiB); larger ones get no handle.
constexpr uint64_t kOruMaxMetafileBytes = uint64_t(1) << 30;

/// A copy of a metafile's bytes, owned by the process-wide handle table (kind hkMetafile).
class TOruMetafileHandle : public TOruHandleObject
{
public:
    TOruMetafileHandle(std::string bytes, bool enhanced) : FBytes(std::move(bytes)), FEnhanced(enhanced) {}

    const std::string& Bytes() const { return FBytes; }
    /// False for a Windows metafile, which must be converted before it can play.
    bool IsEnhanced() const { return FEnhanced; }

    /// Whether the bytes start with an enhanced-metafile header (type 1, signature " EMF").
    static bool LooksEnhanced(const std::string& bytes);
    /// Registers a copy of enhanced-metafile bytes; 0 when they are not one.
    static uint32_t AddEnhanced(std::string bytes);

private:
    std::string FBytes;
    bool FEnhanced;
};
