// Metafile bytes behind a handle the library issues to a host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/OruHandles.h"

/// Largest metafile the library takes (1 GiB); larger ones get no handle.
constexpr uint64_t kOruMaxMetafileBytes = uint64_t(1) << 30;

/// The enhanced metafile behind a handle (kind hkMetafile), owned by the process-wide table.
/// A Windows metafile is converted when its handle is made, as Windows does.
class TOruMetafileHandle : public TOruHandleObject
{
public:
    TOruMetafileHandle(std::string bytes, bool fromWindowsMetafile)
        : FBytes(std::move(bytes)), FFromWindowsMetafile(fromWindowsMetafile)
    {
    }

    const std::string& Bytes() const { return FBytes; }
    /// A picture converted from a Windows metafile keeps its aspect in a target rectangle.
    bool FromWindowsMetafile() const { return FFromWindowsMetafile; }

    /// Whether the bytes start with an enhanced-metafile header (type 1, signature " EMF").
    static bool LooksEnhanced(const std::string& bytes);
    /// Registers a copy of enhanced-metafile bytes; 0 when they are not one.
    static uint32_t AddEnhanced(std::string bytes);
    /// Converts a Windows metafile and registers the result; 0 when the bytes are not one.
    static uint32_t AddWindows(std::string_view bytes);
    /// An enhanced or a Windows metafile, told apart by their headers.
    static uint32_t AddEither(std::string bytes);

private:
    std::string FBytes;
    bool FFromWindowsMetafile;
};
