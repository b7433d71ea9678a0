// Converts a Windows metafile into an enhanced metafile: each WMF record becomes the EMF
// records that draw the same, and the picture keeps the size the file gives it.
#include "platform/OruWmfConverter.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "common/OruByteReader.h"
#include "common/OruError.h"
#include "content/OruWorkBuffer.h"
#include "platform/OruCodePages.h"
#include "platform/OruEmfWriter.h"
#include "platform/OruMetafileHandle.h"
#include "platform/OruWmfParts.h"

namespace
{
// Record functions of the Windows metafile format.
enum : uint16_t
{
    // For a blit without a bitmap, the high byte of the function is the number of parameter words,
    // reserved word included. ConvertBlit relies on this: 0x0940 has 9 parameter words, which with
    // the 3 words of size and function make a record of 12 words.
    META_EOF = 0x0000, META_SAVEDC = 0x001E, META_REALIZEPALETTE = 0x0035, META_CREATEPALETTE = 0x00F7,
    META_SETBKMODE = 0x0102, META_SETMAPMODE = 0x0103, META_SETROP2 = 0x0104, META_SETPOLYFILLMODE = 0x0106,
    META_SETSTRETCHBLTMODE = 0x0107, META_RESTOREDC = 0x0127, META_INVERTREGION = 0x012A,
    META_PAINTREGION = 0x012B, META_SELECTCLIPREGION = 0x012C, META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E, META_DIBCREATEPATTERNBRUSH = 0x0142, META_DELETEOBJECT = 0x01F0,
    META_CREATEPATTERNBRUSH = 0x01F9, META_SETBKCOLOR = 0x0201, META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B, META_SETWINDOWEXT = 0x020C, META_OFFSETWINDOWORG = 0x020F,
    META_LINETO = 0x0213, META_MOVETO = 0x0214, META_OFFSETCLIPRGN = 0x0220, META_FILLREGION = 0x0228,
    META_SELECTPALETTE = 0x0234, META_CREATEPENINDIRECT = 0x02FA, META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC, META_POLYGON = 0x0324, META_POLYLINE = 0x0325,
    META_SCALEWINDOWEXT = 0x0410, META_EXCLUDECLIPRECT = 0x0415, META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418, META_FLOODFILL = 0x0419, META_RECTANGLE = 0x041B, META_SETPIXEL = 0x041F,
    META_FRAMEREGION = 0x0429, META_TEXTOUT = 0x0521, META_POLYPOLYGON = 0x0538, META_EXTFLOODFILL = 0x0548,
    META_ROUNDRECT = 0x061C, META_PATBLT = 0x061D, META_ESCAPE = 0x0626, META_CREATEREGION = 0x06FF,
    META_ARC = 0x0817, META_PIE = 0x081A, META_CHORD = 0x0830, META_BITBLT = 0x0922, META_DIBBITBLT = 0x0940,
    META_CREATEBRUSH = 0x00F8, META_CREATEBITMAPINDIRECT = 0x02FD, META_CREATEBITMAP = 0x06FE,
    META_EXTTEXTOUT = 0x0A32, META_STRETCHBLT = 0x0B23, META_DIBSTRETCHBLT = 0x0B41, META_STRETCHDIB = 0x0F43,
};

// Enhanced-metafile records written here.
enum : uint32_t
{
    // The records ending in 16 hold points as pairs of 16-bit coordinates, the same layout as in
    // the Windows metafile, so ConvertPoly can copy the point bytes unchanged.
    EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87, EMR_POLYPOLYGON16 = 91, EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11, EMR_SETPIXELV = 15, EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18, EMR_SETPOLYFILLMODE = 19, EMR_SETROP2 = 20, EMR_SETSTRETCHBLTMODE = 21,
    EMR_SETTEXTALIGN = 22, EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25, EMR_OFFSETCLIPRGN = 26, EMR_MOVETOEX = 27,
    EMR_EXCLUDECLIPRECT = 29, EMR_INTERSECTCLIPRECT = 30, EMR_SCALEWINDOWEXTEX = 32, EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34, EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40, EMR_ELLIPSE = 42, EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44, EMR_ARC = 45,
    EMR_CHORD = 46, EMR_PIE = 47, EMR_SELECTPALETTE = 48, EMR_CREATEPALETTE = 49, EMR_REALIZEPALETTE = 52,
    EMR_EXTFLOODFILL = 53, EMR_LINETO = 54, EMR_SETMITERLIMIT = 58, EMR_GDICOMMENT = 70, EMR_FILLRGN = 71,
    EMR_FRAMERGN = 72, EMR_INVERTRGN = 73, EMR_PAINTRGN = 74, EMR_EXTSELECTCLIPRGN = 75, EMR_BITBLT = 76,
    EMR_STRETCHDIBITS = 81, EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTW = 84,
    EMR_CREATEDIBPATTERNBRUSHPT = 94,
};

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
// The placeable header stands in front of the standard one, so records start at byte 40 with it
// and at byte 18 without it.
constexpr size_t kPlaceableSize = 22;
constexpr size_t kHeaderSize = 18;
// WMF object indices are 16-bit; the enhanced index of slot s is s + 1 (0 is the metafile's own).
constexpr uint32_t kMaxSlots = 65535;
// A pen re-made for the line cap and join escapes lives beyond every slot's index.
constexpr uint32_t kEscapePenIndex = kMaxSlots + 1;
constexpr uint16_t kMfComment = 15, kSetLineCap = 21, kSetLineJoin = 22, kSetMiterLimit = 23;
constexpr uint32_t kCommentWmfc = 0x43464D57;
// These flags have the same values in both formats, so ConvertText passes the options through and
// clears at most the pairs flag.
constexpr uint32_t kEtoOpaque = 0x0002, kEtoClipped = 0x0004, kEtoPdy = 0x2000;

// skFree marks a deleted slot that may be given out again. skUnconverted marks an object without
// an enhanced counterpart: it draws nothing but keeps its number occupied, because the file refers
// to objects by number and later ones would otherwise shift.
enum TSlotKind : uint8_t { skFree, skPen, skBrush, skFont, skPalette, skRegion, skUnconverted };

// What is remembered of an object after its creation record. The pen values allow SelectPen to
// write the pen again with another cap or join. The region is stored here because it is not
// written as an object of its own; its rectangles go into the records that use it.
struct TSlot
{
    TSlotKind Kind = skFree;
    uint32_t PenStyle = 0;
    int32_t PenWidth = 0;
    uint32_t PenColor = 0;
    uint8_t Charset = 0;
    TOruWmfRegion Region;
};

// The device-context values the conversion itself needs: the mapping (for regions, which
// clip in device units), the selected font's character set (for text) and the selected pen
// with the line cap and join the escapes set (for pens made again).
struct TState
{
    // The defaults are those of a fresh device context: mode 1 maps one logical unit to one device
    // unit. The struct is copied whole by SaveState and by Convert before each record, so a value
    // added here is saved, restored and rolled back without further code.
    int32_t MapMode = 1;
    TOruPoint WindowOrg{0, 0};
    TOruPoint WindowExt{1, 1};
    uint8_t Charset = 0;
    // -1 means that the file has selected no pen yet, and for Cap and Join that no escape has set
    // them, so the pen keeps its own style.
    int32_t PenSlot = -1;
    int32_t Cap = -1;                   // PostScript numbering: 0 butt, 1 round, 2 square
    int32_t Join = -1;                  // 0 miter, 1 round, 2 bevel
};

struct TPlaceable
{
    bool Present = false;
    bool ChecksumOk = false;
    int16_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    uint16_t Inch = 0;
};

// The reader is taken by value, so the caller's position does not move. The result has Present
// false when the data is shorter than 22 bytes or starts with another key. A wrong checksum is
// reported in ChecksumOk but does not reject the header.
TPlaceable ReadPlaceable(TOruByteReader r)
{
    TPlaceable p;
    if (!r.Has(kPlaceableSize) || r.U32LE() != kPlaceableKey)
        return p;
    p.Present = true;
    r.Skip(2);                          // HWmf
    p.Left = r.I16LE();
    p.Top = r.I16LE();
    p.Right = r.I16LE();
    p.Bottom = r.I16LE();
    p.Inch = r.U16LE();
    r.Skip(4);
    const uint16_t checksum = r.U16LE();
    // The checksum is the exclusive or of the ten 16-bit words before it. They cover bytes 0 to
    // 19, and the stored value is the word at byte 20, so reading starts again from the beginning.
    r.Seek(0);
    uint16_t sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= r.U16LE();
    p.ChecksumOk = sum == checksum;
    return p;
}

// The standard header: type 1 (memory) or 2 (disk), nine words, version 1.0 or 3.0.
bool StandardHeader(TOruByteReader r)
{
    if (!r.Has(kHeaderSize))
        return false;
    const uint16_t type = r.U16LE();
    const uint16_t words = r.U16LE();
    const uint16_t version = r.U16LE();
    // The file size and the object count that follow are often wrong: the records decide.
    return (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
}

size_t RecordsStart(std::string_view wmf)
{
    return ReadPlaceable(TOruByteReader(wmf)).Present ? kPlaceableSize + kHeaderSize : kHeaderSize;
}

// The standard header after the placeable one, if any.
bool HasStandardHeader(std::string_view wmf)
{
    const size_t start = RecordsStart(wmf);
    // Stepping back 18 bytes from the first record gives the start of the standard header: 40 - 18
    // = 22 behind a placeable header, 18 - 18 = 0 without one. The size test comes first so that
    // From is not asked for an offset beyond the data.
    return wmf.size() >= start && StandardHeader(TOruByteReader(wmf).From(start - kHeaderSize));
}

// Walks the records after the header: f(function, parameters) for each, up to the end record.
// Returns false when a record runs past the data.
template <typename F>
bool WalkRecords(std::string_view wmf, F&& f)
{
    TOruByteReader all(wmf);
    // The start is limited to the data's size, so data shorter than its headers gives an empty
    // walk and no seek past the end.
    all.Seek(std::min(RecordsStart(wmf), wmf.size()));
    while (all.Remaining() > 0)
    {
        if (!all.Has(6))
            return false;
        TOruByteReader head = all;
        // Record sizes are counted in 16-bit words. The product is taken in 64 bits because a size
        // of 0x80000000 words would wrap to 0 in 32 bits.
        const uint64_t bytes = static_cast<uint64_t>(head.U32LE()) * 2;
        const uint16_t function = head.U16LE();
        // A record includes its own size and function, so 6 bytes is the smallest. Refusing less
        // also guarantees progress, since a size of 0 would keep the loop at the same place.
        if (bytes < 6 || bytes > all.Remaining())
            return false;
        TOruByteReader record = all.Take(static_cast<size_t>(bytes));
        if (function == META_EOF)
            return true;
        record.Skip(6);
        // A callback that returns false ends the walk early, and this still counts as a complete
        // walk. A caller that stops because of an error must record that itself, as EmbeddedEmf
        // does with broken and Convert with FOverBudget.
        if (!f(function, record))
            return true;
    }
    // Data that ends exactly after a record is accepted even without an end record; one to five
    // stray bytes at the end are not.
    return true;
}

// The enhanced metafile some producers carry in "WMFC" comment records: chunks in order,
// each stating the count of chunks and the total size. Empty unless all of it is there.
std::string EmbeddedEmf(std::string_view wmf)
{
    std::string emf;
    uint32_t chunks = 0, expectedChunks = 0, expectedSize = 0;
    bool broken = false;
    WalkRecords(wmf, [&](uint16_t function, TOruByteReader r) {
        // The 4 bytes are the escape number and its byte count, the 34 the fixed fields of a
        // chunk: three of 4 bytes, one of 2 and five of 4. The tests read as they go, so their
        // order must follow the order of the fields.
        if (function != META_ESCAPE || !r.Has(4 + 34) || r.U16LE() != kMfComment)
            return true;
        r.Skip(2);                      // byte count
        if (r.U32LE() != kCommentWmfc || r.U32LE() != 1 || r.U32LE() != 0x00010000)
            return true;
        r.Skip(2 + 4);                  // checksum, flags
        const uint32_t count = r.U32LE();
        const uint32_t chunkSize = r.U32LE();
        r.Skip(4);                      // bytes remaining after this chunk
        const uint32_t total = r.U32LE();
        // The first chunk sets the count and total size that the later chunks must repeat.
        if (chunks == 0)
        {
            expectedChunks = count;
            expectedSize = total;
        }
        // The last test keeps emf.size() at or below expectedSize, so the subtraction cannot wrap.
        // With a total of 1000 and 600 bytes gathered, a chunk may bring at most 400.
        if (count != expectedChunks || total != expectedSize || chunkSize > r.Remaining() ||
            chunkSize > expectedSize - emf.size())
        {
            broken = true;
            return false;
        }
        emf.append(reinterpret_cast<const char*>(r.Current()), chunkSize);
        ++chunks;
        return true;
    });
    // The walk's own result is not used: a file damaged after the last chunk can still yield its
    // embedded metafile. A missing or surplus chunk makes the counts differ, and the drawing is
    // then converted record by record.
    if (broken || chunks == 0 || chunks != expectedChunks || emf.size() != expectedSize ||
        !TOruMetafileHandle::LooksEnhanced(emf))
        return std::string();
    return emf;
}

// Convert uses this list when a record fails, to decide whether a slot must be taken. A function
// for which ConvertObject allocates a slot has to be listed here too, or a damaged record of that
// kind would shift the numbers of the objects after it.
bool IsCreation(uint16_t function)
{
    switch (function)
    {
    case META_CREATEPENINDIRECT: case META_CREATEBRUSHINDIRECT: case META_CREATEFONTINDIRECT:
    case META_CREATEPALETTE: case META_CREATEREGION: case META_DIBCREATEPATTERNBRUSH: case META_CREATEPATTERNBRUSH:
    case META_CREATEBRUSH: case META_CREATEBITMAPINDIRECT: case META_CREATEBITMAP:
        return true;
    default:
        return false;
    }
}

// Tells whether a byte begins a two-byte character in the Japanese, Chinese and Korean code pages.
// For a code page outside these four the answer is false, so its text is taken byte by byte.
bool IsLeadByte(uint32_t codePage, uint8_t b)
{
    if (codePage == 932)
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    if (codePage == 936 || codePage == 949 || codePage == 950)
        return b >= 0x81 && b <= 0xFE;
    return false;
}

// One conversion.
class TOruWmfConverter
{
public:
    // Both arguments are held without a copy, as a view and a reference, so the file's bytes and
    // the code page service must outlive the converter.
    TOruWmfConverter(std::string_view wmf, TOruCodePages& codePages) : FWmf(wmf), FCodePages(codePages) {}

    TOruWmfConversion Run();

private:
    bool Convert(uint16_t function, TOruByteReader r);
    void Prologue(const TPlaceable& placeable);
    void ConvertState(uint16_t function, TOruByteReader& r);
    void ConvertMapping(uint16_t function, TOruByteReader& r);
    void ConvertObject(uint16_t function, TOruByteReader& r);
    void ConvertShape(uint16_t function, TOruByteReader& r);
    void ConvertPoly(uint16_t function, TOruByteReader& r);
    void ConvertRegionUse(uint16_t function, TOruByteReader& r);
    void ConvertText(uint16_t function, TOruByteReader& r);
    void ConvertBlit(uint16_t function, TOruByteReader& r);
    void ConvertEscape(TOruByteReader& r);

    void CreatePen(TOruByteReader& r);
    void CreateFont(TOruByteReader& r);
    void CreatePatternBrush(uint16_t function, TOruByteReader& r);
    void SelectObject(uint32_t slot);
    void SelectPen();
    void DeleteObject(uint32_t slot);
    int32_t AllocateSlot(TSlotKind kind);
    TSlot* SlotOf(uint32_t slot, TSlotKind kind);
    void SaveState();
    void RestoreState(int32_t index);

    void WriteStretchDib(int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t xSrc, int32_t ySrc, int32_t cxSrc,
                         int32_t cySrc, const TOruWmfDib& dib, uint32_t usage, uint32_t rop);
    void WritePatBlt(int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t rop);
    void WriteRegion(const TOruWmfRegion& region, bool device, size_t sizeField);
    void SelectClipRegion(const TSlot* region);
    TOruRect ReadBox(TOruByteReader& r, bool drawn = true);
    void WriteText(int32_t x, int32_t y, uint32_t options, const TOruRect& rect, std::string_view bytes,
                   const std::vector<int32_t>& dx, bool pairs);
    std::u16string ToUnicode(std::string_view bytes, uint8_t charset, std::vector<int32_t>* dx, bool pairs);
    TOruPoint ToDevice(int32_t x, int32_t y) const;
    void Note(int32_t x, int32_t y);

    std::string_view FWmf;
    TOruCodePages& FCodePages;
    TOruEmfWriter FOut;
    TOruEmfPicture FPicture;
    // Set by Prologue when a placeable box or a window extent gives the picture's size. While
    // false, no mapping records were written and Run takes the size from FDrawnRight and
    // FDrawnBottom after the walk.
    bool FSizeKnown = false;
    int32_t FDrawnRight = 0, FDrawnBottom = 0;
    // The picture's size in device units once Prologue knows it. ToDevice divides it by the window
    // extent to scale clip regions.
    TOruPoint FViewportExt{1, 1};
    size_t FBudget = 0;                 // output bytes allowed, a multiple of the input
    bool FOverBudget = false;
    std::vector<TSlot> FSlots;
    std::set<uint32_t> FFreed;          // freed slots below FSlots.size()
    // Highest enhanced object index used so far. It covers regions and unconverted slots as well,
    // since they take part in the same numbering.
    uint32_t FHighestIndex = 0;
    TState FState;
    // States saved by the file, oldest first. The vector grows and shrinks along with the save and
    // restore records written to the output.
    std::vector<TState> FSaved;
};

// Runs one conversion. The headers are checked first, and data without a standard header returns
// with Emf still empty. A complete embedded enhanced metafile is returned as it is. Otherwise
// Prologue fixes size and mapping, Convert translates the records one after another into FOut, and
// Finish receives the picture's values, which are known in full only after the walk.
TOruWmfConversion TOruWmfConverter::Run()
{
    TOruWmfConversion result;
    const TPlaceable placeable = ReadPlaceable(TOruByteReader(FWmf));
    result.Placeable = placeable.Present;
    result.PlaceableChecksumOk = placeable.ChecksumOk;
    if (!HasStandardHeader(FWmf))
        return result;
    std::string embedded = EmbeddedEmf(FWmf);
    if (!embedded.empty())
    {
        result.Emf = std::move(embedded);
        result.Embedded = true;
        return result;
    }
    // Limits the growth of the output to 16 times the input plus 1 MiB, since small records can
    // repeat large stored data, such as a region that is selected many times. An input of 1000
    // bytes may give 16000 + 1048576 = 1064576 bytes.
    FBudget = FWmf.size() * 16 + (size_t(1) << 20);
    Prologue(placeable);
    const bool complete =
        WalkRecords(FWmf, [this](uint16_t function, TOruByteReader r) { return Convert(function, r); });
    // A damaged file still gives a metafile, made from the records converted up to the point where
    // the walk ended.
    result.Damaged = !complete || FOverBudget;
    if (!FSizeKnown)
    {
        // Neither a placeable box nor a window extent: the drawing's extent at 96 dpi.
        FPicture.UnitsPerInch = 96;
        // At least one unit each way, so that a file which draws nothing still has a picture size
        // that is not zero.
        FPicture.Width = std::max(FDrawnRight, 1);
        FPicture.Height = std::max(FDrawnBottom, 1);
    }
    // The count includes index 0, which belongs to the metafile itself: a highest index of 3 gives
    // 4 handles. The field has 16 bits, so the count is capped at 65535.
    FPicture.Handles = static_cast<uint16_t>(std::min<uint32_t>(FHighestIndex + 1, 0xFFFF));
    result.Emf = FOut.Finish(FPicture, result.Damaged);
    return result;
}

// The mapping that places the drawing in the picture: the window is the placeable box (until the
// file sets its own) or the file's first window extent, the viewport the picture in device units.
void TOruWmfConverter::Prologue(const TPlaceable& placeable)
{
    // The differences are taken in 32 bits, because two 16-bit edges can lie up to 65535 apart.
    const int32_t boxWidth = placeable.Right - placeable.Left;
    const int32_t boxHeight = placeable.Bottom - placeable.Top;
    if (placeable.Present && boxWidth != 0 && boxHeight != 0)
    {
        FSizeKnown = true;
        FPicture.UnitsPerInch = placeable.Inch != 0 ? placeable.Inch : 1440;
        // The picture's size drops the sign while the window extent keeps it, so a reversed box
        // still flips its axis. Top 1000 and bottom 0 give a height of 1000 and a window extent of
        // -1000, hence a vertical scale of -1.
        FPicture.Width = std::abs(boxWidth);
        FPicture.Height = std::abs(boxHeight);
        FState.WindowOrg = TOruPoint{placeable.Left, placeable.Top};
        FState.WindowExt = TOruPoint{boxWidth, boxHeight};
    }
    else
    {
        bool found = false;
        WalkRecords(FWmf, [&](uint16_t function, TOruByteReader r) {
            // The scan looks ahead for the first extent with both values nonzero, because the
            // mapping must be written before any drawing record. Convert meets the same record
            // again later and writes it at its own place.
            if (function != META_SETWINDOWEXT || !r.Has(4))
                return true;
            const int16_t cy = r.I16LE(), cx = r.I16LE();
            if (cx == 0 || cy == 0)
                return true;
            FState.WindowExt = TOruPoint{cx, cy};
            found = true;
            return false;
        });
        // Without any extent the state stays in mode 1, and Run settles the size at the end.
        if (!found)
            return;
        FSizeKnown = true;
        FPicture.UnitsPerInch = 96;
        FPicture.Width = std::abs(FState.WindowExt.x);
        FPicture.Height = std::abs(FState.WindowExt.y);
    }
    // Mode 8 scales the two axes independently, so the window fills the picture exactly. State and
    // output must change together, because ToDevice computes from the state what a player computes
    // from the records.
    FState.MapMode = 8;
    FViewportExt = TOruPoint{FPicture.Width, FPicture.Height};
    FOut.Record(EMR_SETMAPMODE, {8});
    FOut.Record(EMR_SETWINDOWORGEX, {FState.WindowOrg.x, FState.WindowOrg.y});
    FOut.Record(EMR_SETWINDOWEXTEX, {FState.WindowExt.x, FState.WindowExt.y});
    FOut.Record(EMR_SETVIEWPORTEXTEX, {FViewportExt.x, FViewportExt.y});
}

// Sends one record to the handler of its group and is the callback of the main walk. The reader is
// a copy, so a handler that leaves parameters unread does not disturb the next record. Returning
// false ends the conversion.
bool TOruWmfConverter::Convert(uint16_t function, TOruByteReader r)
{
    // Taken before the handler runs, so a record that fails halfway leaves neither a partial
    // output record nor a changed state. Slots and saved states are not covered, which is why
    // handlers read their parameters before they change those.
    const TOruEmfWriter::TMark mark = FOut.Mark();
    const TState state = FState;
    try
    {
        switch (function)
        {
        case META_SAVEDC: case META_RESTOREDC: case META_SETBKMODE: case META_SETROP2: case META_SETPOLYFILLMODE:
        case META_SETSTRETCHBLTMODE: case META_SETTEXTALIGN: case META_SETBKCOLOR: case META_SETTEXTCOLOR:
        case META_REALIZEPALETTE: case META_SELECTPALETTE:
            ConvertState(function, r);
            break;
        case META_SETMAPMODE: case META_SETWINDOWORG: case META_SETWINDOWEXT: case META_OFFSETWINDOWORG:
        case META_SCALEWINDOWEXT:
            ConvertMapping(function, r);
            break;
        case META_CREATEPENINDIRECT: case META_CREATEBRUSHINDIRECT: case META_CREATEFONTINDIRECT:
        case META_CREATEPALETTE: case META_CREATEREGION: case META_DIBCREATEPATTERNBRUSH:
        case META_CREATEPATTERNBRUSH: case META_SELECTOBJECT: case META_DELETEOBJECT: case META_CREATEBRUSH:
        case META_CREATEBITMAPINDIRECT: case META_CREATEBITMAP:
            ConvertObject(function, r);
            break;
        case META_RECTANGLE: case META_ELLIPSE: case META_ROUNDRECT: case META_ARC: case META_PIE: case META_CHORD:
        case META_MOVETO: case META_LINETO: case META_SETPIXEL: case META_FLOODFILL: case META_EXTFLOODFILL:
        case META_INTERSECTCLIPRECT: case META_EXCLUDECLIPRECT: case META_OFFSETCLIPRGN:
            ConvertShape(function, r);
            break;
        case META_POLYGON: case META_POLYLINE: case META_POLYPOLYGON:
            ConvertPoly(function, r);
            break;
        case META_SELECTCLIPREGION: case META_FILLREGION: case META_PAINTREGION: case META_FRAMEREGION:
        case META_INVERTREGION:
            ConvertRegionUse(function, r);
            break;
        case META_TEXTOUT: case META_EXTTEXTOUT:
            ConvertText(function, r);
            break;
        case META_PATBLT: case META_BITBLT: case META_STRETCHBLT: case META_DIBBITBLT: case META_DIBSTRETCHBLT:
        case META_STRETCHDIB:
            ConvertBlit(function, r);
            break;
        case META_ESCAPE:
            ConvertEscape(r);
            break;
        default:
            break;                      // viewport records (the viewport is the picture's), palette changes
        }
    }
    catch (const TOruError&)
    {
        // Parameters the record does not hold: the record is skipped, but an object it was to
        // make still takes its slot, so that later indices name the objects they mean.
        FOut.Rollback(mark);
        FState = state;
        if (IsCreation(function))
            AllocateSlot(skUnconverted);
    }
    // The test comes after the record is written, so the output can pass the limit by one record.
    // FOverBudget is needed because WalkRecords reports an early stop as a complete walk.
    if (FOut.Size() > FBudget)
    {
        FOverBudget = true;
        return false;
    }
    return true;
}

void TOruWmfConverter::ConvertState(uint16_t function, TOruByteReader& r)
{
    switch (function)
    {
    case META_SAVEDC:
        SaveState();
        FOut.Record(EMR_SAVEDC, {});
        return;
    case META_RESTOREDC:
    {
        const int16_t index = r.I16LE();
        RestoreState(index);
        // The index is passed on as the file gives it, also when RestoreState ignored it. The
        // output holds the same save records as the input, so the number means the same level
        // there.
        FOut.Record(EMR_RESTOREDC, {index});
        return;
    }
    case META_SETBKCOLOR:
        FOut.Record(EMR_SETBKCOLOR, {r.I32LE()});
        return;
    case META_SETTEXTCOLOR:
        FOut.Record(EMR_SETTEXTCOLOR, {r.I32LE()});
        return;
    case META_REALIZEPALETTE:
        FOut.Record(EMR_REALIZEPALETTE, {});
        return;
    case META_SELECTPALETTE:
    {
        const uint16_t slot = r.U16LE();
        // A number that does not name a palette is dropped, since the output has no palette under
        // that index.
        if (SlotOf(slot, skPalette))
            FOut.Record(EMR_SELECTPALETTE, {slot + 1});
        return;
    }
    default:
        break;
    }
    // The five remaining records begin with a 16-bit mode; a further word, if present, is left
    // unread.
    const int32_t value = r.U16LE();
    switch (function)
    {
    case META_SETBKMODE: FOut.Record(EMR_SETBKMODE, {value}); break;
    case META_SETROP2: FOut.Record(EMR_SETROP2, {value}); break;
    case META_SETPOLYFILLMODE: FOut.Record(EMR_SETPOLYFILLMODE, {value}); break;
    case META_SETSTRETCHBLTMODE: FOut.Record(EMR_SETSTRETCHBLTMODE, {value}); break;
    default: FOut.Record(EMR_SETTEXTALIGN, {value}); break;
    }
}

void TOruWmfConverter::SaveState()
{
    FSaved.push_back(FState);
}

// A negative index restores that many levels back, a positive one the level of that number;
// an index the stack cannot serve changes nothing, as in GDI.
void TOruWmfConverter::RestoreState(int32_t index)
{
    const int64_t depth = static_cast<int64_t>(FSaved.size());
    // Computes how many saved levels remain. With three saved, -1 keeps 2 and restores the last
    // one, 1 keeps 0 and restores the first, and -4 gives -1 and is refused.
    const int64_t keep = index < 0 ? depth + index : static_cast<int64_t>(index) - 1;
    if (index == 0 || keep < 0 || keep >= depth)
        return;
    // The state is copied out before resize, which destroys that level and the ones above it.
    FState = FSaved[static_cast<size_t>(keep)];
    FSaved.resize(static_cast<size_t>(keep));
}

void TOruWmfConverter::ConvertMapping(uint16_t function, TOruByteReader& r)
{
    TState& s = FState;
    switch (function)
    {
    case META_SETMAPMODE:
    {
        const int16_t mode = r.I16LE();
        // GDI refuses modes outside 1 to 8; the mapping stays as it was.
        if (mode < 1 || mode > 8)
            return;
        s.MapMode = mode;
        FOut.Record(EMR_SETMAPMODE, {mode});
        return;
    }
    case META_SCALEWINDOWEXT:
    {
        const int16_t yDenom = r.I16LE(), yNum = r.I16LE(), xDenom = r.I16LE(), xNum = r.I16LE();
        // A zero denominator leaves that axis unchanged. The product is taken in 64 bits and the
        // division drops the fraction, so 300 scaled by 1/2 gives 150 and 3 scaled by 1/4 gives 0,
        // a case ToDevice has to expect.
        if (xDenom != 0)
            s.WindowExt.x = static_cast<int32_t>(static_cast<int64_t>(s.WindowExt.x) * xNum / xDenom);
        if (yDenom != 0)
            s.WindowExt.y = static_cast<int32_t>(static_cast<int64_t>(s.WindowExt.y) * yNum / yDenom);
        FOut.Record(EMR_SCALEWINDOWEXTEX, {xNum, xDenom, yNum, yDenom});
        return;
    }
    default:
        break;
    }
    // Windows metafiles store parameters last first, so y comes before x. Each declarator is
    // evaluated completely before the next, which makes this order of reads certain; as arguments
    // of one call it would not be.
    const int16_t y = r.I16LE(), x = r.I16LE();
    switch (function)
    {
    case META_SETWINDOWEXT:
        // An extent of zero cannot be scaled by, so the record is dropped whole and the previous
        // extent stays in both state and output.
        if (x == 0 || y == 0)
            return;
        s.WindowExt = TOruPoint{x, y};
        FOut.Record(EMR_SETWINDOWEXTEX, {x, y});
        return;
    case META_OFFSETWINDOWORG:
        // An offset is written as the origin it leads to, because the output uses absolute origins
        // here. An origin of (100, 50) moved by (-20, 10) goes out as (80, 60).
        s.WindowOrg = TOruPoint{s.WindowOrg.x + x, s.WindowOrg.y + y};
        break;
    default:
        s.WindowOrg = TOruPoint{x, y};
        break;
    }
    FOut.Record(EMR_SETWINDOWORGEX, {s.WindowOrg.x, s.WindowOrg.y});
}

// Gives out the lowest free number, the rule by which the file's own numbers were assigned. After
// slots 0 to 3 are made and 2 and 1 deleted, the next objects get 1, 2 and then 4. Returns -1 when
// all 65535 slots are taken, and callers then write no object.
int32_t TOruWmfConverter::AllocateSlot(TSlotKind kind)
{
    uint32_t slot;
    if (!FFreed.empty())
    {
        slot = *FFreed.begin();
        FFreed.erase(FFreed.begin());
    }
    else if (FSlots.size() < kMaxSlots)
    {
        slot = static_cast<uint32_t>(FSlots.size());
        FSlots.emplace_back();
    }
    else
        return -1;
    // Clears what an earlier object left in a reused slot, such as its region or character set.
    FSlots[slot] = TSlot();
    FSlots[slot].Kind = kind;
    FHighestIndex = std::max(FHighestIndex, slot + 1);
    return static_cast<int32_t>(slot);
}

// Looks up a slot and checks its kind, so a number from the file may be out of range, freed or of
// another kind: all give null. The pointer refers into FSlots and must not be kept across
// AllocateSlot, which can move the vector.
TSlot* TOruWmfConverter::SlotOf(uint32_t slot, TSlotKind kind)
{
    if (slot >= FSlots.size() || FSlots[slot].Kind != kind)
        return nullptr;
    return &FSlots[slot];
}

void TOruWmfConverter::ConvertObject(uint16_t function, TOruByteReader& r)
{
    switch (function)
    {
    case META_CREATEPENINDIRECT:
        CreatePen(r);
        return;
    case META_CREATEBRUSHINDIRECT:
    {
        const uint16_t style = r.U16LE();
        const int32_t color = r.I32LE();
        const uint16_t hatch = r.U16LE();
        // The slot is taken after all parameters are read. If a read fails, Convert takes the slot
        // for the failed creation, so taking it earlier would use up two.
        const int32_t slot = AllocateSlot(skBrush);
        if (slot >= 0)
            FOut.Record(EMR_CREATEBRUSHINDIRECT, {slot + 1, style, color, hatch});
        return;
    }
    case META_CREATEFONTINDIRECT:
        CreateFont(r);
        return;
    case META_CREATEPALETTE:
    {
        const uint16_t version = r.U16LE();
        const uint16_t count = r.U16LE();
        // Reading the entries here lets a palette with too few bytes fail before a slot is taken
        // or an output record is begun.
        const std::string_view entries = r.Bytes(static_cast<size_t>(count) * 4);
        const int32_t slot = AllocateSlot(skPalette);
        if (slot < 0)
            return;
        FOut.Begin(EMR_CREATEPALETTE);
        FOut.I32(slot + 1);
        FOut.U16(version);
        FOut.U16(count);
        FOut.Bytes(entries);
        FOut.End();
        return;
    }
    case META_CREATEREGION:
    {
        TOruWmfRegion region;
        const bool read = ReadWmfRegion(r, region);
        // A region that cannot be read still takes its slot, so later indices stay right.
        const int32_t slot = AllocateSlot(read ? skRegion : skUnconverted);
        // No creation record is written. The rectangles wait in the slot until the region is used,
        // because a clip region depends on the mapping in force at that moment.
        if (slot >= 0 && read)
            FSlots[static_cast<size_t>(slot)].Region = std::move(region);
        return;
    }
    case META_DIBCREATEPATTERNBRUSH: case META_CREATEPATTERNBRUSH:
        CreatePatternBrush(function, r);
        return;
    case META_CREATEBRUSH: case META_CREATEBITMAPINDIRECT: case META_CREATEBITMAP:
        AllocateSlot(skUnconverted);    // obsolete objects: nothing to draw, but the slot is taken
        return;
    case META_SELECTOBJECT:
        SelectObject(r.U16LE());
        return;
    default:
        DeleteObject(r.U16LE());
        return;
    }
}

void TOruWmfConverter::CreatePen(TOruByteReader& r)
{
    const uint16_t style = r.U16LE();
    const int16_t width = r.I16LE();
    r.Skip(2);                          // the height of the width point is not used
    const uint32_t color = r.U32LE();
    const int32_t slot = AllocateSlot(skPen);
    if (slot < 0)
        return;
    // The values are kept even though the creation record follows, since SelectPen may have to
    // write this pen again with another cap or join.
    TSlot& s = FSlots[static_cast<size_t>(slot)];
    s.PenStyle = style;
    s.PenWidth = width;
    s.PenColor = color;
    FOut.Record(EMR_CREATEPEN, {slot + 1, style, width, 0, static_cast<int32_t>(color)});
}

void TOruWmfConverter::CreateFont(TOruByteReader& r)
{
    TOruLogFontHeader h;
    h.Height = r.I16LE();
    h.Width = r.I16LE();
    h.Escapement = r.I16LE();
    h.Orientation = r.I16LE();
    h.Weight = r.I16LE();
    ReadLogFontFlags(r, h);
    // The face name: up to 32 bytes, zero-terminated, in the font's own code page.
    const std::string_view rest = r.Bytes(std::min<size_t>(r.Remaining(), 32));
    // Without a zero byte find returns npos, and the minimum then takes the whole name.
    const std::string_view face = rest.substr(0, std::min(rest.find('\0'), rest.size()));
    // Character set 2 would send the name through the symbol branch of ToUnicode and turn "A" into
    // U+F041, so the name of a symbol font is decoded with set 0.
    std::u16string name = ToUnicode(face, h.CharSet == 2 ? 0 : h.CharSet, nullptr, false);
    // At most 31 units leave room for the closing zero in the 32-unit field. The minimum keeps
    // resize from lengthening a shorter name.
    name.resize(std::min<size_t>(name.size(), 31));
    const int32_t slot = AllocateSlot(skFont);
    if (slot < 0)
        return;
    FSlots[static_cast<size_t>(slot)].Charset = h.CharSet;
    FOut.Begin(EMR_EXTCREATEFONTINDIRECTW);
    FOut.I32(slot + 1);
    for (const int32_t v : {h.Height, h.Width, h.Escapement, h.Orientation, h.Weight})
        FOut.I32(v);
    for (const uint8_t v : {h.Italic, h.Underline, h.StrikeOut, h.CharSet, h.OutPrecision, h.ClipPrecision,
                            h.Quality, h.PitchAndFamily})
        FOut.Bytes(std::string_view(reinterpret_cast<const char*>(&v), 1));
    // The name field has a fixed length, so a short name is filled up with zeros.
    for (size_t i = 0; i < 32; ++i)
        FOut.U16(i < name.size() ? static_cast<uint16_t>(name[i]) : 0);
    FOut.End();
}

// Pattern brushes become DIB pattern brushes; one that cannot be read keeps its slot.
void TOruWmfConverter::CreatePatternBrush(uint16_t function, TOruByteReader& r)
{
    TOruWmfDib dib;
    uint32_t usage = 0;
    bool read;
    if (function == META_CREATEPATTERNBRUSH)
        read = ReadWmfPatternBitmap(r, dib);
    else
    {
        const uint16_t style = r.U16LE();
        usage = r.U16LE();
        // BS_PATTERN (3) carries an old device-dependent bitmap, the others a DIB.
        read = style == 3 ? ReadWmfBitmap16(r, dib) : ReadWmfDib(r, usage, dib);
        // The usage word describes a DIB's colour table. A device-dependent bitmap is converted to
        // a DIB by the reader and goes out with usage 0, which means RGB colours.
        if (style == 3)
            usage = 0;
    }
    const int32_t slot = AllocateSlot(read ? skBrush : skUnconverted);
    if (slot < 0 || !read)
        return;
    FOut.Begin(EMR_CREATEDIBPATTERNBRUSHPT);
    FOut.I32(slot + 1);
    FOut.U32(usage);
    const uint32_t bmiSize = static_cast<uint32_t>(dib.Info.size());
    // The fixed part is 32 bytes: type and size, then six fields of 4. The bitmap header is padded
    // to a multiple of 4 before the bits, so a header of 50 bytes takes 52 and the bits start at
    // 84. The Align call below must produce this same padding.
    const uint32_t bitsOffset = 32 + ((bmiSize + 3) & ~3u);
    for (const uint32_t v : {32u, bmiSize, bitsOffset, static_cast<uint32_t>(dib.Bits.size())})
        FOut.U32(v);
    FOut.Bytes(dib.Info);
    FOut.Align();
    FOut.Bytes(dib.Bits);
    FOut.End();
}

// Selects by the slot's kind, since one Windows record serves pens, brushes, fonts and regions. A
// number outside the table is ignored. Pens go through SelectPen because the cap and join escapes
// may require a changed copy.
void TOruWmfConverter::SelectObject(uint32_t slot)
{
    if (slot >= FSlots.size())
        return;
    TSlot& s = FSlots[slot];
    switch (s.Kind)
    {
    case skPen:
        FState.PenSlot = static_cast<int32_t>(slot);
        SelectPen();
        break;
    case skFont:
        // Text is stored in the code page of the selected font, so ConvertText needs this value
        // for the strings that follow.
        FState.Charset = s.Charset;
        FOut.Record(EMR_SELECTOBJECT, {static_cast<int32_t>(slot + 1)});
        break;
    case skBrush:
        FOut.Record(EMR_SELECTOBJECT, {static_cast<int32_t>(slot + 1)});
        break;
    case skRegion:
        // Selecting a region sets the clip region, as SELECTCLIPREGION does.
        SelectClipRegion(&s);
        break;
    default:
        break;                          // palettes are selected by their own record; others draw nothing
    }
}

// The selected pen, made again with the line cap and join the escapes set when they differ.
void TOruWmfConverter::SelectPen()
{
    // The slot is looked up afresh on each call, so a pen that was deleted in the meantime gives
    // null and nothing is written.
    const TSlot* pen = FState.PenSlot >= 0 ? SlotOf(static_cast<uint32_t>(FState.PenSlot), skPen) : nullptr;
    if (!pen)
        return;
    if (FState.Cap < 0 && FState.Join < 0)
    {
        FOut.Record(EMR_SELECTOBJECT, {FState.PenSlot + 1});
        return;
    }
    uint32_t style = pen->PenStyle;
    static const uint32_t kCaps[3] = {0x0200, 0x0000, 0x0100};     // flat, round, square
    static const uint32_t kJoins[3] = {0x2000, 0x0000, 0x1000};    // miter, round, bevel
    // Only the part that an escape has set is replaced. A pen of style 0x0102 with Cap 0 and no
    // Join becomes 0x0202: the cap bits change from square to flat, while the dash style in the
    // low bits and the join remain.
    if (FState.Cap >= 0 && FState.Cap <= 2)
        style = (style & ~0x0F00u) | kCaps[FState.Cap];
    if (FState.Join >= 0 && FState.Join <= 2)
        style = (style & ~0xF000u) | kJoins[FState.Join];
    // The changed pen is a separate object, so the one in the file's slot keeps its original style
    // and can still be deleted under its own index.
    FOut.Record(EMR_CREATEPEN, {static_cast<int32_t>(kEscapePenIndex), static_cast<int32_t>(style), pen->PenWidth, 0,
                                static_cast<int32_t>(pen->PenColor)});
    FOut.Record(EMR_SELECTOBJECT, {static_cast<int32_t>(kEscapePenIndex)});
    FHighestIndex = std::max(FHighestIndex, kEscapePenIndex);
}

void TOruWmfConverter::DeleteObject(uint32_t slot)
{
    if (slot >= FSlots.size() || FSlots[slot].Kind == skFree)
        return;
    // The kind is read before the slot is cleared, because it decides whether a delete record is
    // due. Regions and unconverted objects were not created in the output, so none is written for
    // them.
    const TSlotKind kind = FSlots[slot].Kind;
    FSlots[slot] = TSlot();
    // The early return for free slots means a second deletion of the same number has no effect, in
    // the table or in the output.
    FFreed.insert(slot);
    if (kind == skPen || kind == skBrush || kind == skFont || kind == skPalette)
        FOut.Record(EMR_DELETEOBJECT, {static_cast<int32_t>(slot + 1)});
}

// Grows the drawing's extent, which Run uses when the file states no size. Both values start at 0,
// so points left of or above the origin do not enlarge it. The values are logical units, which
// equal device units as long as the file leaves the mapping alone.
void TOruWmfConverter::Note(int32_t x, int32_t y)
{
    FDrawnRight = std::max(FDrawnRight, x);
    FDrawnBottom = std::max(FDrawnBottom, y);
}

void TOruWmfConverter::ConvertShape(uint16_t function, TOruByteReader& r)
{
    switch (function)
    {
    case META_MOVETO: case META_LINETO: case META_OFFSETCLIPRGN:
    {
        const int16_t y = r.I16LE(), x = r.I16LE();
        // An offset of the clip region is a distance and not a place, so it must not count towards
        // the extent.
        if (function != META_OFFSETCLIPRGN)
            Note(x, y);
        FOut.Record(function == META_MOVETO ? EMR_MOVETOEX : function == META_LINETO ? EMR_LINETO : EMR_OFFSETCLIPRGN,
                    {x, y});
        return;
    }
    case META_SETPIXEL: case META_FLOODFILL: case META_EXTFLOODFILL:
    {
        // The mode is the first word of EXTFLOODFILL and has to be read before the colour.
        // FLOODFILL has no such word and gets 0, filling up to a border of the given colour.
        const uint16_t mode = function == META_EXTFLOODFILL ? r.U16LE() : 0;
        const int32_t color = r.I32LE();
        const int16_t y = r.I16LE(), x = r.I16LE();
        Note(x, y);
        if (function == META_SETPIXEL)
            FOut.Record(EMR_SETPIXELV, {x, y, color});
        else
            FOut.Record(EMR_EXTFLOODFILL, {x, y, color, mode});
        return;
    }
    case META_ROUNDRECT:
    {
        const int16_t height = r.I16LE(), width = r.I16LE();
        const TOruRect box = ReadBox(r);
        FOut.Record(EMR_ROUNDRECT, {box.Left, box.Top, box.Right, box.Bottom, width, height});
        return;
    }
    case META_ARC: case META_PIE: case META_CHORD:
    {
        // The two radial points come before the box and in reverse order, end before start; the
        // output wants the box first, then start, then end.
        const int16_t yEnd = r.I16LE(), xEnd = r.I16LE(), yStart = r.I16LE(), xStart = r.I16LE();
        const TOruRect box = ReadBox(r);
        const uint32_t type = function == META_ARC ? EMR_ARC : function == META_PIE ? EMR_PIE : EMR_CHORD;
        FOut.Record(type, {box.Left, box.Top, box.Right, box.Bottom, xStart, yStart, xEnd, yEnd});
        return;
    }
    default:
        break;
    }
    // Clip boxes do not count as drawn: files often clip to an area much larger than the picture,
    // which would inflate the extent.
    const TOruRect box = ReadBox(r, function != META_INTERSECTCLIPRECT && function != META_EXCLUDECLIPRECT);
    const uint32_t type = function == META_RECTANGLE ? EMR_RECTANGLE : function == META_ELLIPSE ? EMR_ELLIPSE
                          : function == META_INTERSECTCLIPRECT ? EMR_INTERSECTCLIPRECT : EMR_EXCLUDECLIPRECT;
    FOut.Record(type, {box.Left, box.Top, box.Right, box.Bottom});
}

// A box stored bottom, right, top, left; a drawn one counts towards the drawing's extent.
TOruRect TOruWmfConverter::ReadBox(TOruByteReader& r, bool drawn)
{
    TOruRect box;
    box.Bottom = r.I16LE();
    box.Right = r.I16LE();
    box.Top = r.I16LE();
    box.Left = r.I16LE();
    if (drawn)
    {
        Note(box.Left, box.Top);
        Note(box.Right, box.Bottom);
    }
    return box;
}

void TOruWmfConverter::ConvertPoly(uint16_t function, TOruByteReader& r)
{
    std::vector<uint16_t> counts;
    uint64_t total = 0;
    if (function == META_POLYPOLYGON)
    {
        const uint16_t polygons = r.U16LE();
        // The count is checked against the bytes present before the vector is sized, so a false
        // count allocates nothing.
        if (!r.HasArray(polygons, 2))
            return;
        counts.resize(polygons);
        for (uint16_t& c : counts)
        {
            c = r.U16LE();
            // The sum is 64-bit and takes up to 65535 polygons of 65535 points without wrapping.
            // Counts of 3 and 4 give a total of 7 points, which must be backed by 28 bytes.
            total += c;
        }
    }
    else
    {
        total = r.U16LE();
        counts.push_back(static_cast<uint16_t>(total));
    }
    if (total == 0 || !r.HasArray(total, 4))
        return;
    const std::string_view points = r.Bytes(static_cast<size_t>(total) * 4);
    TOruByteReader p(points);
    // This pass only measures the extent; the points themselves are copied as one block below.
    for (uint64_t i = 0; i < total; ++i)
    {
        const int16_t x = p.I16LE(), y = p.I16LE();
        Note(x, y);
    }
    FOut.Begin(function == META_POLYGON ? EMR_POLYGON16 : function == META_POLYLINE ? EMR_POLYLINE16
                                                                                    : EMR_POLYPOLYGON16);
    FOut.Zeros(16);                     // bounds, not used by players
    if (function == META_POLYPOLYGON)
    {
        FOut.U32(static_cast<uint32_t>(counts.size()));
        FOut.U32(static_cast<uint32_t>(total));
        // The counts grow from 16 to 32 bits, which is why they are written singly while the
        // points are not.
        for (const uint16_t c : counts)
            FOut.U32(c);
    }
    else
        FOut.U32(static_cast<uint32_t>(total));
    FOut.Bytes(points);
    FOut.End();
}

// Region coordinates are logical; a clip region is given to the enhanced metafile in device units.
TOruPoint TOruWmfConverter::ToDevice(int32_t x, int32_t y) const
{
    const TState& s = FState;
    long double sx = 1, sy = 1;
    if (s.MapMode == 7 || s.MapMode == 8)
    {
        // A window extent of 0 can result from scaling. The scale then stays 1, which avoids a
        // division by zero.
        if (s.WindowExt.x != 0)
            sx = static_cast<long double>(FViewportExt.x) / s.WindowExt.x;
        if (s.WindowExt.y != 0)
            sy = static_cast<long double>(FViewportExt.y) / s.WindowExt.y;
        if (s.MapMode == 7)
        {
            // Mode 7 needs equal scales on both axes, so the smaller magnitude is used for both
            // and each keeps its sign. A viewport of 200 by 100 over a window of 100 by 100 gives
            // 2 and 1, hence 1 and 1.
            const long double mag = std::min(std::fabs(sx), std::fabs(sy));
            sx = sx < 0 ? -mag : mag;
            sy = sy < 0 ? -mag : mag;
        }
    }
    else if (s.MapMode >= 2 && s.MapMode <= 6)
    {
        // Fixed units per inch, y up.
        static const long double kUnits[5] = {254, 2540, 100, 1000, 1440};
        // The table starts at mode 2. With 96 units per inch and mode 4, which has 100 units to
        // the inch, the scale is 0.96, so the point (50, 50) with origin (0, 0) becomes (48, -48).
        sx = FPicture.UnitsPerInch / kUnits[s.MapMode - 2];
        sy = -sx;
    }
    const auto clamp = [](long double v) {
        // Clamping comes before the cast, because converting a value outside the range of int32_t
        // is undefined.
        return static_cast<int32_t>(std::clamp<long double>(std::nearbyint(v), INT32_MIN, INT32_MAX));
    };
    return TOruPoint{clamp((x - static_cast<long double>(s.WindowOrg.x)) * sx),
                     clamp((y - static_cast<long double>(s.WindowOrg.y)) * sy)};
}

// Region data after the fields of the open record; sizeField is the offset of its byte count.
void TOruWmfConverter::WriteRegion(const TOruWmfRegion& region, bool device, size_t sizeField)
{
    const size_t start = FOut.RecordOffset();
    FOut.U32(32);
    FOut.U32(1);                        // RDH_RECTANGLES
    FOut.U32(static_cast<uint32_t>(region.Rects.size()));
    FOut.U32(static_cast<uint32_t>(region.Rects.size() * 16));
    const auto put = [&](const TOruRect& rc) {
        TOruPoint a{rc.Left, rc.Top}, b{rc.Right, rc.Bottom};
        if (device)
        {
            a = ToDevice(rc.Left, rc.Top);
            b = ToDevice(rc.Right, rc.Bottom);
        }
        // Corners are sorted because a mapping with a negative scale swaps them: top 0 and bottom
        // 50 become 0 and -48 in the example of mode 4.
        FOut.I32(std::min(a.x, b.x));
        FOut.I32(std::min(a.y, b.y));
        FOut.I32(std::max(a.x, b.x));
        FOut.I32(std::max(a.y, b.y));
    };
    put(region.Bound);
    for (const TOruRect& rc : region.Rects)
        put(rc);
    // The byte count is known only now. It covers the 32 bytes of header and bounds and 16 for
    // each rectangle, so two rectangles give 64.
    FOut.PatchU32(sizeField, static_cast<uint32_t>(FOut.RecordOffset() - start));
    FOut.End();
}

void TOruWmfConverter::SelectClipRegion(const TSlot* region)
{
    FOut.Begin(EMR_EXTSELECTCLIPRGN);
    FOut.U32(0);
    FOut.U32(5);                        // RGN_COPY; without a region the clip is removed
    // Offset 8 is the size field directly after type and size. Without a region it stays 0, and
    // this branch has to end the record itself.
    if (region)
        WriteRegion(region->Region, true, 8);
    else
        FOut.End();
}

// Painted regions stay in logical units; only a clip region is given in device units.
void TOruWmfConverter::ConvertRegionUse(uint16_t function, TOruByteReader& r)
{
    // Null has two meanings here: for SELECTCLIPREGION it removes the clip, for the painting
    // records it means there is nothing to paint.
    const TSlot* region = SlotOf(r.U16LE(), skRegion);
    if (function == META_SELECTCLIPREGION)
    {
        SelectClipRegion(region);
        return;
    }
    uint16_t brush = 0;
    int16_t frameHeight = 0, frameWidth = 0;
    if (function == META_FILLREGION || function == META_FRAMEREGION)
    {
        brush = r.U16LE();
        if (!SlotOf(brush, skBrush))
            return;
    }
    if (function == META_FRAMEREGION)
    {
        // The frame's height is stored first in the Windows record, while the enhanced one takes
        // the width first.
        frameHeight = r.I16LE();
        frameWidth = r.I16LE();
    }
    if (!region)
        return;
    FOut.Begin(function == META_FILLREGION ? EMR_FILLRGN : function == META_FRAMEREGION ? EMR_FRAMERGN
               : function == META_PAINTREGION ? EMR_PAINTRGN : EMR_INVERTRGN);
    FOut.Zeros(16);                     // bounds
    FOut.U32(0);                        // region size, filled in
    if (function == META_FILLREGION || function == META_FRAMEREGION)
        FOut.U32(brush + 1u);
    if (function == META_FRAMEREGION)
    {
        FOut.I32(frameWidth);
        FOut.I32(frameHeight);
    }
    // Offset 24 is the size field behind 8 bytes of type and size and 16 of bounds.
    WriteRegion(region->Region, false, 24);
}

// 8-bit text in the code page of its character set, as UTF-16. With dx, the advances follow:
// a double-byte character takes the sum of its bytes' advances (pairs of x and y with ETO_PDY).
std::u16string TOruWmfConverter::ToUnicode(std::string_view bytes, uint8_t charset, std::vector<int32_t>* dx,
                                           bool pairs)
{
    std::u16string text;
    if (charset == 2)
    {
        // Symbol fonts: the character codes of the symbol area, U+F000 plus the byte.
        for (const char b : bytes)
            text.push_back(static_cast<char16_t>(0xF000 | static_cast<uint8_t>(b)));
        return text;
    }
    const uint32_t codePage = static_cast<uint32_t>(CodePageOfCharset(charset));
    const bool doubleByte = codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
    if (!doubleByte)
    {
        // The advances stay one per byte, so the text must have as many units as there were bytes.
        // If the conversion fails or gives another length, each byte becomes the character of the
        // same number.
        if (!FCodePages.ToUnicode(codePage, bytes, text) || text.size() != bytes.size())
        {
            text.clear();
            for (const char b : bytes)
                text.push_back(static_cast<uint8_t>(b));
        }
        return text;
    }
    const size_t step = pairs ? 2 : 1;
    std::vector<int32_t> merged;
    std::u16string one;
    for (size_t i = 0; i < bytes.size();)
    {
        // A lead byte at the very end has no partner and is taken as a single byte, so the index
        // does not run past the string.
        const size_t length = IsLeadByte(codePage, static_cast<uint8_t>(bytes[i])) && i + 1 < bytes.size() ? 2 : 1;
        if (!FCodePages.ToUnicode(codePage, bytes.substr(i, length), one) || one.empty())
            one.assign(1, u'?');
        text += one;
        if (dx)
        {
            // One entry is made per UTF-16 unit, or a pair with pairs. In code page 932 the bytes
            // 82 A0 41 with advances 10, 10, 8 give two characters with 20 and 8. If a character
            // needs two units, the second gets 0, so the total width is unchanged.
            for (size_t unit = 0; unit < one.size(); ++unit)
                for (size_t k = 0; k < step; ++k)
                {
                    int64_t sum = 0;
                    if (unit == 0)
                        for (size_t b = 0; b < length; ++b)
                            sum += (*dx)[(i + b) * step + k];
                    merged.push_back(static_cast<int32_t>(sum));
                }
        }
        i += length;
    }
    if (dx)
        *dx = std::move(merged);
    return text;
}

void TOruWmfConverter::ConvertText(uint16_t function, TOruByteReader& r)
{
    int16_t x, y;
    uint16_t options = 0;
    TOruRect rect;
    std::string_view bytes;
    std::vector<int32_t> dx;
    bool pairs = false;
    if (function == META_TEXTOUT)
    {
        const uint16_t length = r.U16LE();
        bytes = r.Bytes(length);
        // An odd string is followed by a padding byte, because the coordinates behind it start on
        // a 16-bit boundary.
        r.Skip(length & 1u);
        y = r.I16LE();
        x = r.I16LE();
    }
    else
    {
        y = r.I16LE();
        x = r.I16LE();
        const uint16_t length = r.U16LE();
        options = r.U16LE();
        // The rectangle is present only when one of these flags is set; otherwise the string
        // follows the options directly.
        if (options & (kEtoOpaque | kEtoClipped))
        {
            rect.Left = r.I16LE();
            rect.Top = r.I16LE();
            rect.Right = r.I16LE();
            rect.Bottom = r.I16LE();
        }
        bytes = r.Bytes(length);
        // Here the string can be the last item of the record, and the padding byte may be absent;
        // its absence must not make the record fail.
        if (length & 1u && r.Has(1))
            r.Skip(1);
        // The advances are optional; with ETO_PDY they come in pairs.
        pairs = (options & kEtoPdy) != 0 && r.HasArray(length, 4);
        if (pairs || r.HasArray(length, 2))
        {
            dx.resize(static_cast<size_t>(length) * (pairs ? 2 : 1));
            for (int32_t& d : dx)
                d = r.I16LE();
        }
        // If the flag was set but pairs do not fit in the record, single advances are read if
        // those fit. The flag must go as well, or a player would read the array as pairs.
        if (!pairs)
            options &= ~kEtoPdy;
    }
    Note(x, y);
    WriteText(x, y, options, rect, bytes, dx, pairs);
}

void TOruWmfConverter::WriteText(int32_t x, int32_t y, uint32_t options, const TOruRect& rect,
                                 std::string_view bytes, const std::vector<int32_t>& dx, bool pairs)
{
    std::vector<int32_t> advances = dx;
    const std::u16string text = ToUnicode(bytes, FState.Charset, advances.empty() ? nullptr : &advances, pairs);
    const uint32_t count = static_cast<uint32_t>(text.size());
    // The fixed part takes 76 bytes: 8 of type and size, 16 of bounds, 12 of mode and scales and
    // 40 for the ten fields below.
    const uint32_t stringOffset = 76;
    // The advances begin at a multiple of 4 after the string, matching the Align call below: 3
    // characters take 6 bytes, rounded up to 8, so the offset is 84. It is computed after
    // ToUnicode, which can change the number of characters. An offset of 0 marks text without
    // advances.
    const uint32_t dxOffset = advances.empty() ? 0 : stringOffset + ((count * 2 + 3) & ~3u);
    FOut.Begin(EMR_EXTTEXTOUTW);
    FOut.Zeros(16);                     // bounds
    FOut.U32(1);                        // GM_COMPATIBLE
    FOut.U32(0);                        // scales, not used
    FOut.U32(0);
    for (const uint32_t v : {static_cast<uint32_t>(x), static_cast<uint32_t>(y), count, stringOffset, options,
                             static_cast<uint32_t>(rect.Left), static_cast<uint32_t>(rect.Top),
                             static_cast<uint32_t>(rect.Right), static_cast<uint32_t>(rect.Bottom), dxOffset})
        FOut.U32(v);
    for (const char16_t c : text)
        FOut.U16(static_cast<uint16_t>(c));
    FOut.Align();
    for (const int32_t d : advances)
        FOut.I32(d);
    FOut.End();
}

void TOruWmfConverter::WritePatBlt(int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t rop)
{
    FOut.Begin(EMR_BITBLT);
    FOut.Zeros(16);
    for (const int32_t v : {x, y, cx, cy})
        FOut.I32(v);
    FOut.U32(rop);
    FOut.Zeros(8 + 24 + 4 + 4 + 16);    // no source: origin, transform, colour, usage, bitmap
    FOut.End();
}

void TOruWmfConverter::WriteStretchDib(int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t xSrc, int32_t ySrc,
                                       int32_t cxSrc, int32_t cySrc, const TOruWmfDib& dib, uint32_t usage,
                                       uint32_t rop)
{
    // Both corners are counted because a negative width or height mirrors the bitmap and puts the
    // far corner left of or above the first.
    Note(x, y);
    Note(x + cx, y + cy);
    const uint32_t infoSize = static_cast<uint32_t>(dib.Info.size());
    // The fixed part is 80 bytes, so a bitmap header of 40 bytes puts the bits at 120.
    const uint32_t bitsOffset = 80 + ((infoSize + 3) & ~3u);
    FOut.Begin(EMR_STRETCHDIBITS);
    FOut.Zeros(16);
    for (const int32_t v : {x, y, xSrc, ySrc, cxSrc, cySrc})
        FOut.I32(v);
    for (const uint32_t v : {80u, infoSize, bitsOffset, static_cast<uint32_t>(dib.Bits.size()), usage, rop})
        FOut.U32(v);
    FOut.I32(cx);
    FOut.I32(cy);
    FOut.Bytes(dib.Info);
    FOut.Align();
    FOut.Bytes(dib.Bits);
    FOut.End();
}

// Blits with a source bitmap become EMR_STRETCHDIBITS, those without one a pattern blit.
// A record without a bitmap holds one reserved word and is as long as its function's high byte
// says; STRETCHDIB always carries one.
void TOruWmfConverter::ConvertBlit(uint16_t function, TOruByteReader& r)
{
    const uint32_t rop = r.U32LE();
    if (function == META_PATBLT)
    {
        const int16_t h = r.I16LE(), w = r.I16LE(), y = r.I16LE(), x = r.I16LE();
        Note(x, y);
        Note(x + w, y + h);
        WritePatBlt(x, y, w, h, rop);
        return;
    }
    // The size compared is that of the whole record. For DIBBITBLT, 0x0940, it is (9 + 3) * 2 = 24
    // bytes: 6 of size and function, 4 of raster operation, 4 of source origin, 2 reserved and 8
    // of target. Any other length means that a bitmap follows.
    const bool withBitmap = function == META_STRETCHDIB || r.Size() != (static_cast<size_t>(function >> 8) + 3) * 2;
    const uint16_t usage = function == META_STRETCHDIB ? r.U16LE() : 0;
    const bool stretch = function != META_BITBLT && function != META_DIBBITBLT;
    int16_t srcHeight = 0, srcWidth = 0;
    if (stretch)
    {
        srcHeight = r.I16LE();
        srcWidth = r.I16LE();
    }
    const int16_t ySrc = r.I16LE(), xSrc = r.I16LE();
    if (!withBitmap && function != META_STRETCHDIB)
        r.Skip(2);
    const int16_t h = r.I16LE(), w = r.I16LE(), y = r.I16LE(), x = r.I16LE();
    // The plain blits do not scale, so the source has the size of the target.
    if (!stretch)
    {
        srcHeight = h;
        srcWidth = w;
    }
    if (!withBitmap)
    {
        Note(x, y);
        Note(x + w, y + h);
        WritePatBlt(x, y, w, h, rop);
        return;
    }
    TOruWmfDib dib;
    const bool read = function == META_BITBLT || function == META_STRETCHBLT ? ReadWmfBitmap16(r, dib)
                                                                             : ReadWmfDib(r, usage, dib);
    if (!read)
        return;
    // StretchDIBits counts the source from the bottom row of a bottom-up bitmap, the blits from the top.
    int32_t sourceY = ySrc;
    // For a bitmap of 100 rows, a source of 30 rows starting at row 10 from the top starts at 100
    // - 10 - 30 = 60 from the bottom. A height that is not positive marks a top-down bitmap, where
    // the row is already right.
    if (function != META_STRETCHDIB && dib.Height > 0)
        sourceY = dib.Height - ySrc - srcHeight;
    WriteStretchDib(x, y, w, h, xSrc, sourceY, srcWidth, srcHeight, dib, usage, rop);
}

void TOruWmfConverter::ConvertEscape(TOruByteReader& r)
{
    const uint16_t escape = r.U16LE();
    const uint16_t size = r.U16LE();
    // The stated size can exceed the record; what is present is then used. An escape that needs
    // more than that fails in its own read and is skipped by Convert.
    const std::string_view data = r.Bytes(std::min<size_t>(size, r.Remaining()));
    TOruByteReader d(data);
    switch (escape)
    {
    // The test reads through d and leaves data untouched, so an ordinary comment is still copied
    // from its first byte.
    case kMfComment:
        // The chunks of an embedded enhanced metafile are no comment of the drawing.
        if (d.Has(4) && d.U32LE() == kCommentWmfc)
            return;
        FOut.Begin(EMR_GDICOMMENT);
        FOut.U32(static_cast<uint32_t>(data.size()));
        FOut.Bytes(data);
        FOut.End();
        return;
    case kSetLineCap: case kSetLineJoin:
    {
        const int32_t value = d.I32LE();
        if (value < 0 || value > 2)
            return;
        (escape == kSetLineCap ? FState.Cap : FState.Join) = value;
        // Applies the new cap or join to the pen already selected, so lines drawn from here on use
        // it. With no pen selected the value just waits in the state until SelectObject picks one.
        SelectPen();
        return;
    }
    case kSetMiterLimit:
        FOut.Record(EMR_SETMITERLIMIT, {d.I32LE()});
        return;
    default:
        return;                         // printer escapes draw nothing
    }
}
}

// Looks at the headers alone, so true does not mean that the records are intact; the conversion
// may still report the file as damaged.
bool OruLooksLikeWmf(std::string_view bytes)
{
    return HasStandardHeader(bytes);
}

TOruWmfConversion OruConvertWmf(std::string_view wmf, TOruCodePages& codePages)
{
    // The converter collects output, slots and state during its run, so each conversion gets a new
    // one.
    return TOruWmfConverter(wmf, codePages).Run();
}
