// Process-wide table of the handles the library issues to hosts (engines, metafiles, bitmaps, canvases,
// PDF files, pages imported while the host holds them).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

enum TOruHandleKind : uint8_t { hkMetafile, hkBitmap, hkCanvas, hkPdfFile, hkEngine, hkImportedPage };

/// What a handle stands for; each kind derives its own payload.
class TOruHandleObject
{
public:
    virtual ~TOruHandleObject() = default;
};

/// Handles are nonzero 32-bit values, never reused while live, and rejected
/// when the table did not issue them or issued them for another kind.
class TOruHandles
{
public:
    static TOruHandles& Instance();

    uint32_t Add(TOruHandleKind kind, std::unique_ptr<TOruHandleObject> object);
    bool Remove(uint32_t handle, TOruHandleKind kind);
    /// The object behind a handle, or null. Valid until the handle is removed;
    /// a host deletes a handle only when no engine call is using it.
    TOruHandleObject* Find(uint32_t handle, TOruHandleKind kind) const;
    bool IsKind(uint32_t handle, TOruHandleKind kind) const { return Find(handle, kind) != nullptr; }

private:
    struct TEntry
    {
        TOruHandleKind Kind;
        std::unique_ptr<TOruHandleObject> Object;
    };

    mutable std::mutex FLock;
    std::unordered_map<uint32_t, TEntry> FEntries;
    uint32_t FNext = 0x00A10000;
};
