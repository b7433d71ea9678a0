// Helpers the fuzz targets share: an engine handle writing one document to memory, and
// input bytes handed to a file-reading export without touching the disk.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "Quov200A.h"

// One engine handle with a document open in memory; the document is ended, its output
// fetched and the handle released on destruction, as a host would.
class TOruFuzzDocument
{
public:
    TOruFuzzDocument() : FHandle(ORUPDF_Initialize(0, 0, 0, 2, nullptr, nullptr)) {}
    TOruFuzzDocument(const TOruFuzzDocument&) = delete;
    TOruFuzzDocument& operator=(const TOruFuzzDocument&) = delete;
    ~TOruFuzzDocument()
    {
        if (FOpen && ORUPDF_Action(FHandle, ORUPDF_ENDDOC, 0, nullptr) == 0)
        {
            const int32_t size = ORUPDF_Action(FHandle, ORUPDF_COPYOUTPUT, 0, nullptr);
            if (size > 0)
            {
                std::string bytes(static_cast<size_t>(size), '\0');
                ORUPDF_Action(FHandle, ORUPDF_COPYOUTPUT, size, bytes.data());
            }
        }
        ORUPDF_Finalize(FHandle);
    }

    TOruEngineHandle* Handle() const { return FHandle; }

    // Begins the document in memory once the properties are set.
    void Begin()
    {
        char memory[] = "";
        FOpen = ORUPDF_Action(FHandle, ORUPDF_BEGINDOC, 0, memory) == 0;
    }

private:
    TOruEngineHandle* FHandle;
    bool FOpen = false;
};

// Plays a metafile handle into a memory document with font subsetting on, as the metafile
// targets' first byte says: bit 0 honours the clip records (drawing option 0x0020), bit 1 the
// PDF 1.3 features (0x0200), bit 2 places the picture into a rectangle on a page that is
// already open, as a host places a picture; without it the metafile makes its own page.
inline void OruFuzzPlayMetafile(uint32_t metafile, uint8_t selector)
{
    TOruFuzzDocument doc;
    TOruEngineHandle* h = doc.Handle();
    ORUPDF_SetIProp(h, 4, 4);                           // embed subsets
    ORUPDF_SetIProp(h, 26, ((selector & 1) ? 0x0020 : 0) | ((selector & 2) ? 0x0200 : 0));
    doc.Begin();
    if (!(selector & 4))
    {
        ORUPDF_Action(h, ORUPDF_METAFILE, static_cast<int32_t>(metafile), nullptr);
        return;
    }
    ORUPDF_Action(h, ORUPDF_STARTPAGE, 0, nullptr);
    TOruActionParams place;
    std::memset(&place, 0, sizeof place);
    place.X = 40;
    place.Y = 60;
    place.Width = 400;
    place.Height = 300;
    ORUPDF_Action(h, ORUPDF_METAFILE, static_cast<int32_t>(metafile), &place);
    ORUPDF_Action(h, ORUPDF_ENDPAGE, 0, nullptr);
}

// The input as an anonymous in-memory file with a path that file-reading exports open.
class TOruFuzzFile
{
public:
    TOruFuzzFile(const uint8_t* data, size_t size) : FFd(memfd_create("fuzz-input", 0))
    {
        size_t written = 0;
        while (FFd >= 0 && written < size)
        {
            const ssize_t n = write(FFd, data + written, size - written);
            if (n <= 0)
                break;
            written += static_cast<size_t>(n);
        }
        FPath = "/proc/self/fd/" + std::to_string(FFd);
    }
    TOruFuzzFile(const TOruFuzzFile&) = delete;
    TOruFuzzFile& operator=(const TOruFuzzFile&) = delete;
    ~TOruFuzzFile()
    {
        if (FFd >= 0)
            close(FFd);
    }
    const char* Path() const { return FPath.c_str(); }

private:
    int FFd;
    std::string FPath;
};
