// Output streams of the document device: a file or a memory buffer, written front to back.
#include "pdf/OruPdfOutput.h"

#include <algorithm>
#include <cstring>

#include "common/OruError.h"

// Collects the output in order and hands earlier bytes back through ReadAt, from a string or from
// a file. The file variant uses one C stream for both directions, so FPosition remembers where the
// next write belongs and FMoved makes Write seek back there first.
size_t TOruMemoryOutput::ReadAt(int64_t offset, char* buffer, size_t n)
{
    if (offset < 0 || offset >= Size())
        return 0;
    const size_t count = std::min(n, FBytes.size() - static_cast<size_t>(offset));
    std::memcpy(buffer, FBytes.data() + offset, count);
    return count;
}

std::unique_ptr<TOruFileOutput> TOruFileOutput::Create(const std::string& fileName)
{
    if (fileName.empty())
        return nullptr;
    // Binary mode keeps line ends as given, so FPosition matches the real file offsets.
    std::FILE* file = std::fopen(fileName.c_str(), "w+b");
    if (!file)
        return nullptr;
    return std::unique_ptr<TOruFileOutput>(new TOruFileOutput(file, fileName));
}

TOruFileOutput::~TOruFileOutput()
{
    std::fclose(FFile);
}

void TOruFileOutput::Write(std::string_view bytes)
{
    if (bytes.empty())
        return;
    // Reads for SaveOutput move the file position; writes always continue at the end.
    if (FMoved && std::fseek(FFile, FPosition, SEEK_SET) != 0)
        throw TOruError("Cannot write file " + FFileName);
    FMoved = false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), FFile) != bytes.size())
        throw TOruError("Cannot write file " + FFileName);
    FPosition += static_cast<int64_t>(bytes.size());
    if (FPosition > FSize)
        FSize = FPosition;
}

size_t TOruFileOutput::ReadAt(int64_t offset, char* buffer, size_t n)
{
    // The flush is required between writing and reading on one C stream; if it or the seek fails,
    // the result is 0 bytes.
    if (offset < 0 || offset >= FSize || std::fflush(FFile) != 0 || std::fseek(FFile, offset, SEEK_SET) != 0)
        return 0;
    FMoved = true;
    return std::fread(buffer, 1, n, FFile);
}
