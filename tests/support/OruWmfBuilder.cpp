// Builds Windows metafiles record by record.
#include "support/OruWmfBuilder.h"

#include <algorithm>

#include "support/OruEmfBuilder.h"

namespace
{
// Encodes metafile records into one growing byte string and puts the headers in front on request.
// The typed methods lay out their parameters in file order and hand the body to Raw, which alone
// writes the record header and keeps the largest record size and the object count up to date.
// Bytes reads that state without changing it, and adds no closing record itself. Sizes in record
// and file headers count 16-bit words, and the Declare methods replace such derived values with
// chosen ones.
void PutU16(std::string& s, uint16_t v)
{
    TOruEmfBuilder::PutU16(s, v);
}

void PutI16(std::string& s, int16_t v)
{
    PutU16(s, static_cast<uint16_t>(v));
}

void PutU32(std::string& s, uint32_t v)
{
    TOruEmfBuilder::PutU32(s, v);
}

// Text padded to a whole number of words.
std::string Padded(const std::string& text)
{
    return text.size() % 2 ? text + '\0' : text;
}
}

TOruWmfBuilder& TOruWmfBuilder::Placeable(TOruWmfRect box, uint16_t unitsPerInch, bool goodChecksum)
{
    // Only stored here; Bytes writes the header and computes its checksum.
    FPlaceable = true;
    FBox = box;
    FUnitsPerInch = unitsPerInch;
    FGoodChecksum = goodChecksum;
    return *this;
}

TOruWmfBuilder& TOruWmfBuilder::DeclareObjects(uint16_t count)
{
    // Replaces the count gathered so far, and the flag stops Raw from counting later creation
    // records.
    FObjects = count;
    FObjectsSet = true;
    return *this;
}

TOruWmfBuilder& TOruWmfBuilder::DeclareFileWords(uint32_t words)
{
    // Takes the place of the computed size in Bytes, whatever is added afterwards.
    FFileWords = words;
    FFileWordsSet = true;
    return *this;
}

// The words are written in the order given, so the caller lists them as the file stores them,
// which for many records is the reverse of the GDI argument order.
TOruWmfBuilder& TOruWmfBuilder::Record(uint16_t function, std::initializer_list<int16_t> words)
{
    std::string body;
    for (const int16_t w : words)
        PutI16(body, w);
    return Raw(function, body);
}

TOruWmfBuilder& TOruWmfBuilder::Raw(uint16_t function, const std::string& body)
{
    const std::string padded = Padded(body);
    // Three words are the record header, two for the size and one for the function: a 5-byte body
    // is padded to 6 and gives 3 + 3 = 6.
    const uint32_t words = static_cast<uint32_t>(3 + padded.size() / 2);
    // Must be noted before appending, because DeclareLastSize overwrites the four size bytes found
    // at this position.
    FLastRecord = FRecords.size();
    PutU32(FRecords, words);
    PutU16(FRecords, function);
    FRecords += padded;
    FMaxRecord = std::max(FMaxRecord, words);
    // Creation records: the high byte of the function says nothing, so they are listed.
    switch (function)
    {
    // Each creation adds one and nothing is taken off for deletions, so the header's count is an
    // upper bound on the objects alive at once.
    case 0x02FA: case 0x02FB: case 0x02FC: case 0x00F7: case 0x06FF: case 0x0142: case 0x01F9:
        if (!FObjectsSet)
            ++FObjects;
        break;
    default:
        break;
    }
    return *this;
}

// Needs a record added before it. Only the size field changes: the record's bytes and the largest
// size kept for the header stay as they were.
TOruWmfBuilder& TOruWmfBuilder::DeclareLastSize(uint32_t words)
{
    std::string field;
    PutU32(field, words);
    FRecords.replace(FLastRecord, 4, field);
    return *this;
}

TOruWmfBuilder& TOruWmfBuilder::CreatePen(uint16_t style, int16_t width, uint32_t color)
{
    std::string b;
    PutU16(b, style);
    PutI16(b, width);
    // The pen width is stored as a point, whose y value is unused.
    PutI16(b, 0);
    PutU32(b, color);
    return Raw(0x02FA, b);
}

TOruWmfBuilder& TOruWmfBuilder::CreateBrush(uint16_t style, uint32_t color, uint16_t hatch)
{
    std::string b;
    PutU16(b, style);
    PutU32(b, color);
    PutU16(b, hatch);
    return Raw(0x02FC, b);
}

TOruWmfBuilder& TOruWmfBuilder::CreateFont(int16_t height, const std::string& face, uint8_t charset,
                                           int16_t escapement)
{
    std::string b;
    // Height, width 0 for the default, escapement, an orientation equal to it, and normal weight.
    for (const int16_t v : {height, int16_t(0), escapement, escapement, int16_t(400)})
        PutI16(b, v);
    // Eight one-byte fields, of which the fourth is the character set; italic, underline and
    // strikeout come before it.
    b += std::string{'\0', '\0', '\0', static_cast<char>(charset), '\0', '\0', '\0', '\0'};
    // Cut to 31 bytes so that the 32-byte field always ends in a zero.
    std::string name = face.substr(0, 31);
    name.resize(32, '\0');
    return Raw(0x02FB, b + name);
}

TOruWmfBuilder& TOruWmfBuilder::CreatePalette(const std::vector<uint32_t>& entries)
{
    std::string b;
    // The palette version that Windows expects. Each entry then takes four bytes, with red in the
    // lowest byte of the value.
    PutU16(b, 0x0300);
    PutU16(b, static_cast<uint16_t>(entries.size()));
    for (const uint32_t e : entries)
        PutU32(b, e);
    return Raw(META_CREATEPALETTE, b);
}

TOruWmfBuilder& TOruWmfBuilder::CreateRegion(const std::vector<TOruWmfRect>& rects)
{
    std::string scans;
    // Starts from the first rectangle, as a zero one would pull the bounds to the origin. An empty
    // list keeps the default rectangle.
    TOruWmfRect bound = rects.empty() ? TOruWmfRect{} : rects.front();
    for (const TOruWmfRect& r : rects)
    {
        bound.Left = std::min(bound.Left, r.Left);
        bound.Top = std::min(bound.Top, r.Top);
        bound.Right = std::max(bound.Right, r.Right);
        bound.Bottom = std::max(bound.Bottom, r.Bottom);
        // Each rectangle becomes a scan of its own, 12 bytes long: the number of x values, top,
        // bottom, left, right, and the number again.
        for (const int16_t v : {int16_t(2), r.Top, r.Bottom, r.Left, r.Right, int16_t(2)})
            PutI16(scans, v);
    }
    std::string b;
    PutU16(b, 0);                       // next in chain
    PutU16(b, 6);                       // object type
    PutU32(b, 0);
    // 22 bytes are the fixed part including the bounds, so one rectangle gives 22 + 12 = 34.
    PutU16(b, static_cast<uint16_t>(22 + scans.size()));
    PutU16(b, static_cast<uint16_t>(rects.size()));
    PutU16(b, 1);                       // the largest scan
    for (const int16_t v : {bound.Left, bound.Top, bound.Right, bound.Bottom})
        PutI16(b, v);
    return Raw(0x06FF, b + scans);
}

TOruWmfBuilder& TOruWmfBuilder::Poly(uint16_t function, const std::vector<TOruWmfPoint>& points)
{
    std::string b;
    PutU16(b, static_cast<uint16_t>(points.size()));
    for (const TOruWmfPoint& p : points)
    {
        PutI16(b, p.x);
        PutI16(b, p.y);
    }
    return Raw(function, b);
}

TOruWmfBuilder& TOruWmfBuilder::PolyPolygon(const std::vector<std::vector<TOruWmfPoint>>& polygons)
{
    std::string b;
    PutU16(b, static_cast<uint16_t>(polygons.size()));
    // All the counts come before the first point: polygons of 3 and 4 points give the words 2, 3,
    // 4 and then 14 coordinates.
    for (const auto& poly : polygons)
        PutU16(b, static_cast<uint16_t>(poly.size()));
    for (const auto& poly : polygons)
        for (const TOruWmfPoint& p : poly)
        {
            PutI16(b, p.x);
            PutI16(b, p.y);
        }
    return Raw(META_POLYPOLYGON, b);
}

TOruWmfBuilder& TOruWmfBuilder::TextOut(int16_t x, int16_t y, const std::string& text)
{
    std::string b;
    // The count is the true length while the text is padded. The padding has to happen here, since
    // the position follows the text and Raw pads only the end of a body: "abc" is counted as 3 and
    // takes 4 bytes.
    PutU16(b, static_cast<uint16_t>(text.size()));
    b += Padded(text);
    PutI16(b, y);
    PutI16(b, x);
    return Raw(0x0521, b);
}

TOruWmfBuilder& TOruWmfBuilder::ExtTextOut(int16_t x, int16_t y, uint16_t options, const std::string& text,
                                           const std::vector<int16_t>& dx, TOruWmfRect rect)
{
    std::string b;
    PutI16(b, y);
    PutI16(b, x);
    PutU16(b, static_cast<uint16_t>(text.size()));
    PutU16(b, options);
    // The rectangle is present only with the opaque (2) or clipped (4) option. Without it the text
    // starts at byte 8 of the body, so writing it regardless would shift the text.
    if (options & 0x0006)
        for (const int16_t v : {rect.Left, rect.Top, rect.Right, rect.Bottom})
            PutI16(b, v);
    b += Padded(text);
    // Nothing is written for an empty list; otherwise the caller gives one advance per character.
    for (const int16_t d : dx)
        PutI16(b, d);
    return Raw(0x0A32, b);
}

TOruWmfBuilder& TOruWmfBuilder::StretchDib(int16_t x, int16_t y, int16_t cx, int16_t cy,
                                           const std::string& bitmapInfo, const std::string& bits, uint32_t rop)
{
    // Reads the low 16 bits of the width at byte 4 and of the height at byte 8, so bitmapInfo
    // needs at least 10 bytes. The low byte is made unsigned first, or its sign would spill into
    // the high one: 0x40, 0x01 gives 64 + 256 = 320.
    const int16_t width = static_cast<int16_t>(static_cast<uint8_t>(bitmapInfo[4]) | (bitmapInfo[5] << 8));
    const int16_t height = static_cast<int16_t>(static_cast<uint8_t>(bitmapInfo[8]) | (bitmapInfo[9] << 8));
    std::string b;
    PutU32(b, rop);
    PutU16(b, 0);                       // DIB_RGB_COLORS
    // Source height and width, source y and x, then destination height, width, y and x. The whole
    // bitmap is the source.
    for (const int16_t v : {height, width, int16_t(0), int16_t(0), cy, cx, y, x})
        PutI16(b, v);
    return Raw(META_STRETCHDIB, b + bitmapInfo + bits);
}

TOruWmfBuilder& TOruWmfBuilder::DibBlt(uint16_t function, int16_t x, int16_t y, int16_t cx, int16_t cy,
                                       const std::string& bitmapInfo, const std::string& bits, uint32_t rop)
{
    const int16_t width = static_cast<int16_t>(static_cast<uint8_t>(bitmapInfo[4]) | (bitmapInfo[5] << 8));
    const int16_t height = static_cast<int16_t>(static_cast<uint8_t>(bitmapInfo[8]) | (bitmapInfo[9] << 8));
    std::string b;
    PutU32(b, rop);
    // Only the stretching record carries a source size; for other functions these two words would
    // shift the fields that follow.
    if (function == META_DIBSTRETCHBLT)
    {
        PutI16(b, height);
        PutI16(b, width);
    }
    for (const int16_t v : {int16_t(0), int16_t(0), cy, cx, y, x})
        PutI16(b, v);
    return Raw(function, b + bitmapInfo + bits);
}

TOruWmfBuilder& TOruWmfBuilder::BitBlt16(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t bitsPerPixel,
                                         uint16_t rowBytes, const std::string& rows, uint32_t rop)
{
    std::string b;
    PutU32(b, rop);
    for (const int16_t v : {int16_t(0), int16_t(0), height, width, y, x})
        PutI16(b, v);
    // The old device-dependent bitmap header: type, width, height and bytes per row as words, then
    // planes and bits per pixel as single bytes. The rows follow with no colour table.
    for (const int16_t v : {int16_t(0), width, height, static_cast<int16_t>(rowBytes)})
        PutI16(b, v);
    b += static_cast<char>(1);
    b += static_cast<char>(bitsPerPixel);
    return Raw(META_BITBLT, b + rows);
}

TOruWmfBuilder& TOruWmfBuilder::Escape(uint16_t function, const std::string& data)
{
    std::string b;
    PutU16(b, function);
    // Counts the bytes given; a padding byte that Raw adds for odd data is not included.
    PutU16(b, static_cast<uint16_t>(data.size()));
    return Raw(META_ESCAPE, b + data);
}

TOruWmfBuilder& TOruWmfBuilder::EmbeddedEmf(const std::string& emf, uint32_t chunkSize, int missingChunk)
{
    // Rounds up, so chunkSize must not be 0. 10000 bytes in chunks of 4096 give (10000 + 4095) /
    // 4096 = 3, the last holding 1808.
    const uint32_t count = static_cast<uint32_t>((emf.size() + chunkSize - 1) / chunkSize);
    for (uint32_t i = 0; i < count; ++i)
    {
        const std::string chunk = emf.substr(static_cast<size_t>(i) * chunkSize, chunkSize);
        // The skipped chunk still counts in the totals of the others, so a reader can notice the
        // gap. A negative number skips none.
        if (static_cast<int>(i) == missingChunk)
            continue;
        std::string d;
        PutU32(d, 0x43464D57);          // "WMFC"
        PutU32(d, 1);
        PutU32(d, 0x00010000);
        PutU16(d, 0);                   // checksum
        PutU32(d, 0);                   // flags
        PutU32(d, count);
        PutU32(d, static_cast<uint32_t>(chunk.size()));
        // The bytes left after this chunk: 5904, 1808 and 0 in the example above.
        PutU32(d, static_cast<uint32_t>(emf.size() - static_cast<size_t>(i) * chunkSize - chunk.size()));
        PutU32(d, static_cast<uint32_t>(emf.size()));
        // 15 is the comment escape. The fields before the chunk take 34 bytes, and together they
        // must fit the escape's 16-bit byte count.
        Escape(15, d + chunk);
    }
    return *this;
}

std::string TOruWmfBuilder::Bytes() const
{
    std::string out;
    if (FPlaceable)
    {
        std::string p;
        PutU32(p, 0x9AC6CDD7);
        PutU16(p, 0);
        for (const int16_t v : {FBox.Left, FBox.Top, FBox.Right, FBox.Bottom})
            PutI16(p, v);
        PutU16(p, FUnitsPerInch);
        PutU32(p, 0);
        uint16_t sum = 0;
        // The checksum is the XOR of the ten little-endian words before it, so it has to be
        // computed once those 20 bytes are complete.
        for (size_t i = 0; i < p.size(); i += 2)
            sum ^= static_cast<uint16_t>(static_cast<uint8_t>(p[i]) | (static_cast<uint8_t>(p[i + 1]) << 8));
        // XOR with a nonzero constant is sure to give a different value, whatever the sum.
        PutU16(p, FGoodChecksum ? sum : static_cast<uint16_t>(sum ^ 0x5A5A));
        out += p;
    }
    PutU16(out, 1);                     // in memory
    PutU16(out, 9);
    PutU16(out, 0x0300);
    // The 18-byte header and the records, in words, without the placeable header: 14 bytes of
    // records give (18 + 14) / 2 = 16.
    PutU32(out, FFileWordsSet ? FFileWords : static_cast<uint32_t>((18 + FRecords.size()) / 2));
    PutU16(out, FObjects);
    PutU32(out, FMaxRecord);
    PutU16(out, 0);
    return out + FRecords;
}

std::string TOruWmfBuilder::DibInfo24(int32_t width, int32_t height)
{
    std::string h;
    PutU32(h, 40);
    PutU32(h, static_cast<uint32_t>(width));
    // A positive height means that the rows are stored from the bottom up.
    PutU32(h, static_cast<uint32_t>(height));
    PutU16(h, 1);
    PutU16(h, 24);
    for (int i = 0; i < 6; ++i)
        PutU32(h, 0);
    return h;
}

std::string TOruWmfBuilder::DibBits24(int32_t width, int32_t height, uint32_t rgb)
{
    std::string row;
    // The lowest byte of rgb goes first, where a 24-bit DIB keeps blue, so 0xFF0000 is red.
    for (int32_t x = 0; x < width; ++x)
        row += std::string{static_cast<char>(rgb & 0xFF), static_cast<char>((rgb >> 8) & 0xFF),
                           static_cast<char>((rgb >> 16) & 0xFF)};
    // Rows must fill whole groups of 4 bytes: three pixels take 9 bytes and are padded to 12.
    row.resize((row.size() + 3) & ~size_t(3), '\0');
    std::string bits;
    for (int32_t y = 0; y < height; ++y)
        bits += row;
    return bits;
}
