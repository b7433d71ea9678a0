// Helpers the fuzz targets share: an engine handle writing one document to memory, and
// input bytes handed to a file-reading export without touching the disk.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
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
