// Process-wide table of the handles the library issues to hosts.
#include "platform/OruHandles.h"

TOruHandles& TOruHandles::Instance()
{
    static TOruHandles table;
    return table;
}

uint32_t TOruHandles::Add(TOruHandleKind kind, std::unique_ptr<TOruHandleObject> object)
{
    if (!object)
        return 0;
    std::lock_guard<std::mutex> guard(FLock);
    // Skip 0 and any value still live after the counter wraps.
    do
        ++FNext;
    while (FNext == 0 || FEntries.count(FNext) != 0);
    FEntries.emplace(FNext, TEntry{kind, std::move(object)});
    return FNext;
}

bool TOruHandles::Remove(uint32_t handle, TOruHandleKind kind)
{
    std::unique_ptr<TOruHandleObject> doomed;   // freed outside the lock
    {
        std::lock_guard<std::mutex> guard(FLock);
        const auto it = FEntries.find(handle);
        if (it == FEntries.end() || it->second.Kind != kind)
            return false;
        doomed = std::move(it->second.Object);
        FEntries.erase(it);
    }
    return true;
}

TOruHandleObject* TOruHandles::Find(uint32_t handle, TOruHandleKind kind) const
{
    std::lock_guard<std::mutex> guard(FLock);
    const auto it = FEntries.find(handle);
    if (it == FEntries.end() || it->second.Kind != kind)
        return nullptr;
    return it->second.Object.get();
}
