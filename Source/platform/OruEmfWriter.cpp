// Writes enhanced-metafile records into memory.
#include "platform/OruEmfWriter.h"

#include "common/OruError.h"

namespace
{
// Builds an enhanced metafile in a string, with numbers stored low byte first. Records collect in
// FRecords: Begin opens one, the field methods append to it, and End pads it, fills in its size
// and counts it. FOpen marks where the latest record starts, and sizes, padding and patches are
// measured from there, so records cannot be nested. Finish comes last, because the header it puts
// in front needs the total size and record count.
void PutU32(std::string& s, uint32_t v)
{
    const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    s.append(bytes, 4);
}

constexpr uint32_t kEmrHeader = 1;
constexpr uint32_t kEmrEof = 14;
// Equals the 27 32-bit fields Finish writes before the records; adding or removing one there must
// change this too.
constexpr uint32_t kHeaderSize = 108;
}

void TOruEmfWriter::Begin(uint32_t type)
{
    FOpen = FRecords.size();
    PutU32(FRecords, type);
    // Placeholder for the size, which End overwrites at offset 4.
    PutU32(FRecords, 0);
}

void TOruEmfWriter::End()
{
    // Padding comes first so that the stored size includes it: 8 bytes plus one 16-bit field is
    // 10, stored as 12.
    Align();
    const size_t size = FRecords.size() - FOpen;
    OruAssert(size <= UINT32_MAX, "Metafile record too large");
    std::string field;
    PutU32(field, static_cast<uint32_t>(size));
    FRecords.replace(FOpen + 4, 4, field);
    ++FCount;
}

void TOruEmfWriter::Record(uint32_t type, std::initializer_list<int32_t> values)
{
    Begin(type);
    for (const int32_t v : values)
        I32(v);
    End();
}

void TOruEmfWriter::U32(uint32_t v)
{
    PutU32(FRecords, v);
}

void TOruEmfWriter::U16(uint16_t v)
{
    FRecords += static_cast<char>(v);
    FRecords += static_cast<char>(v >> 8);
}

void TOruEmfWriter::Bytes(std::string_view bytes)
{
    FRecords.append(bytes);
}

void TOruEmfWriter::Zeros(size_t n)
{
    FRecords.append(n, '\0');
}

void TOruEmfWriter::Align()
{
    while ((FRecords.size() - FOpen) % 4 != 0)
        FRecords += '\0';
}

void TOruEmfWriter::Rollback(const TMark& mark)
{
    // FOpen is not restored, so the next call after a rollback has to be Begin. The mark must be
    // taken before the Begin of the record to drop.
    FRecords.resize(mark.Size);
    FCount = mark.Count;
}

void TOruEmfWriter::PatchU32(size_t recordOffset, uint32_t v)
{
    std::string field;
    PutU32(field, v);
    // The offset counts from the record's type, so the first field after the size is at 8.
    FRecords.replace(FOpen + recordOffset, 4, field);
}

std::string TOruEmfWriter::Finish(const TOruEmfPicture& picture, bool truncated)
{
    const int32_t units = picture.UnitsPerInch > 0 ? picture.UnitsPerInch : 96;
    // Multiplies in 64 bits, as v * 2540 passes the 32-bit range above about 845,000 units. At 96
    // units per inch, 960 units give 25400.
    const auto hundredthsOfMm = [units](int32_t v) {
        return static_cast<int32_t>(static_cast<int64_t>(v) * 2540 / units);
    };
    // The 2 stands for the header and the end record, which FCount does not include.
    const uint32_t records = FCount + 2 + (truncated ? 1 : 0);
    const uint64_t bytes = kHeaderSize + FRecords.size() + 20 + (truncated ? 8 : 0);
    OruAssert(bytes <= UINT32_MAX, "Metafile too large");
    std::string out;
    out.reserve(static_cast<size_t>(bytes));
    for (const uint32_t v : {kEmrHeader, kHeaderSize})
        PutU32(out, v);
    // Bounds in device units (inclusive), frame in hundredths of a millimetre.
    const int32_t right = picture.Width > 0 ? picture.Width - 1 : 0;
    // Inclusive bounds end one before the size: a height of 200 gives 199, an empty picture 0.
    const int32_t bottom = picture.Height > 0 ? picture.Height - 1 : 0;
    for (const int32_t v : {0, 0, right, bottom, 0, 0, hundredthsOfMm(picture.Width), hundredthsOfMm(picture.Height)})
        PutU32(out, static_cast<uint32_t>(v));
    PutU32(out, 0x464D4520);            // " EMF"
    PutU32(out, 0x00010000);
    PutU32(out, static_cast<uint32_t>(bytes));
    PutU32(out, records);
    PutU32(out, picture.Handles);       // 16-bit count and the reserved word
    for (int i = 0; i < 3; ++i)         // no description, no palette
        PutU32(out, 0);
    // A reference device of 10 × units pixels on 254 mm: units per inch exactly.
    PutU32(out, static_cast<uint32_t>(units) * 10);
    PutU32(out, static_cast<uint32_t>(units) * 10);
    PutU32(out, 254);
    PutU32(out, 254);
    for (int i = 0; i < 3; ++i)         // no pixel format, no OpenGL
        PutU32(out, 0);
    PutU32(out, 254000);                // the size in micrometres
    PutU32(out, 254000);
    out += FRecords;
    if (truncated)
    {
        PutU32(out, 0);
        PutU32(out, 0xFFFFFFF0u);
    }
    // The closing 20 repeats the record's own size, as the format requires of its end record.
    for (const uint32_t v : {kEmrEof, 20u, 0u, 16u, 20u})
        PutU32(out, v);
    return out;
}
