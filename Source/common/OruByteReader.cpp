// Bounds-checked reader over a byte range.
#include "common/OruByteReader.h"

#include <cstring>

#include "common/OruError.h"

// Decodes numbers, byte runs and sub-ranges from memory that the reader only points into.
// Sequential reads check the remaining length before they move the position, so a failed read
// throws and leaves the position where it was. Readers cut from a range start at position zero
// with their own end.
void TOruByteReader::ThrowOverrun()
{
    throw TOruError("Read beyond the end of the data");
}

float TOruByteReader::F32LE()
{
    const uint32_t bits = U32LE();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

uint16_t TOruByteReader::U16BE()
{
    Need(2);
    const uint8_t* p = FData + FPos;
    FPos += 2;
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t TOruByteReader::U32BE()
{
    Need(4);
    const uint8_t* p = FData + FPos;
    FPos += 4;
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

void TOruByteReader::Skip(size_t n)
{
    Need(n);
    FPos += n;
}

void TOruByteReader::Seek(size_t position)
{
    // The end itself is a valid position, where nothing remains to read.
    if (position > FSize)
        throw TOruError("Read beyond the end of the data");
    FPos = position;
}

TOruByteReader TOruByteReader::Take(size_t n)
{
    Need(n);
    TOruByteReader part(FData + FPos, n);
    FPos += n;
    return part;
}

TOruByteReader TOruByteReader::Window(size_t offset, size_t n) const
{
    // Testing offset first keeps FSize - offset from wrapping, and offset + n is never computed,
    // so a huge n cannot overflow past the check.
    if (offset > FSize || n > FSize - offset)
        throw TOruError("Read beyond the end of the data");
    return TOruByteReader(FData + offset, n);
}

TOruByteReader TOruByteReader::From(size_t offset) const
{
    if (offset > FSize)
        throw TOruError("Read beyond the end of the data");
    return TOruByteReader(FData + offset, FSize - offset);
}

std::string_view TOruByteReader::Bytes(size_t n)
{
    Need(n);
    // The view shares the reader's memory and must not outlive it.
    std::string_view v(reinterpret_cast<const char*>(FData + FPos), n);
    FPos += n;
    return v;
}
