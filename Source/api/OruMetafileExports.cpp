// Exported metafile handle services: what a host without GDI uses to hand the engine its pages.
#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "Quov200A.h"
#include "platform/OruHandles.h"
#include "platform/OruMetafileHandle.h"

namespace
{
// The whole file, or false when it cannot be opened or read completely or is larger than
// a metafile may be.
bool ReadWholeFile(const char* fileName, std::string& bytes)
{
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(fileName, "rb"), &std::fclose);
    if (!file)
        return false;
    struct stat info;
    if (fstat(fileno(file.get()), &info) == 0 && static_cast<uint64_t>(info.st_size) > kOruMaxMetafileBytes)
        return false;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
    {
        if (bytes.size() + n > kOruMaxMetafileBytes)
            return false;               // a pipe or device that goes on beyond the limit
        bytes.append(chunk, n);
    }
    return std::ferror(file.get()) == 0;
}

// A handle from make, or 0 when there is no memory for it: no exception leaves the library.
template <typename F>
uint32_t NewHandle(F&& make)
{
    try
    {
        return make();
    }
    catch (const std::exception&)
    {
        return 0;
    }
}
}

extern "C" ORUPDF_API uint32_t ORUPDF_CALL ORUPDF_SetEnhMetaFileBits(uint32_t Size, const uint8_t* Data)
{
    if (!Data || Size == 0 || Size > kOruMaxMetafileBytes)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(Data);
    return NewHandle([&] { return TOruMetafileHandle::AddEnhanced(std::string(bytes, Size)); });
}

extern "C" ORUPDF_API uint32_t ORUPDF_CALL ORUPDF_SetWinMetaFileBits(uint32_t Size, const uint8_t* Data)
{
    if (!Data || Size == 0 || Size > kOruMaxMetafileBytes)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(Data);
    return NewHandle([&] { return TOruMetafileHandle::AddWindows(std::string_view(bytes, Size)); });
}

extern "C" ORUPDF_API uint32_t ORUPDF_CALL ORUPDF_GetEnhMetaFile(const char* FileName)
{
    if (!FileName || !*FileName)
        return 0;
    return NewHandle([&]() -> uint32_t {
        std::string bytes;
        if (!ReadWholeFile(FileName, bytes))
            return 0;
        return TOruMetafileHandle::AddEither(std::move(bytes));
    });
}

extern "C" ORUPDF_API TOruBool ORUPDF_CALL ORUPDF_DeleteEnhMetaFile(uint32_t Handle)
{
    return TOruHandles::Instance().Remove(Handle, hkMetafile) ? 1 : 0;
}
