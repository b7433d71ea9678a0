// Windows metafiles built record by record, converted and played into PDF pages that qpdf,
// pdfinfo, pdftotext and pdftoppm read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Quov200A.h"
#include "common/OruByteReader.h"
#include "platform/OruPlatform.h"
#include "platform/OruWmfConverter.h"
#include "support/OruEmfBuilder.h"
#include "support/OruPixmaps.h"
#include "support/OruTestFiles.h"
#include "support/OruWmfBuilder.h"

namespace
{
// Builds Windows metafiles record by record and checks their conversion at two levels. Most tests
// send the bytes through a metafile handle and an engine into a PDF, then compare the page size,
// extracted text or rendered pixels. Others call the converter directly and walk the
// enhanced-metafile records it returns, for details that a page would not show, such as advances
// and handle numbers. The table-driven tests share one picture of 100 by 100 points, so at 72
// pixels per inch ten of its units make one pixel.
constexpr uint32_t kBlack = 0x000000;

// Returns 0 for refused bytes. An issued handle belongs to the caller, who frees it with
// ORUPDF_DeleteEnhMetaFile, the same call that frees handles of enhanced metafiles.
uint32_t WmfHandle(const std::string& wmf)
{
    return ORUPDF_SetWinMetaFileBits(static_cast<uint32_t>(wmf.size()), reinterpret_cast<const uint8_t*>(wmf.data()));
}

struct TPlayed
{
    std::string Path;                   // the PDF, checked by qpdf
    bool MetafileError = false;         // action 4555 after the playback
};

// Plays each handle as one page of a document in memory; clip records are honoured.
TPlayed PlayHandles(const std::vector<uint32_t>& handles, const TOruActionParams* placement = nullptr)
{
    TPlayed played;
    TOruEngineHandle* h = ORUPDF_Initialize(0, 0, 0, 2, nullptr, nullptr);
    ORUPDF_SetIProp(h, 26, 0x0020);
    ORUPDF_SetSProp(h, 2, "D:20260101000000");
    ORUPDF_SetSProp(h, 3, "D:20260101000000");
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_BEGINDOC, 0, nullptr), 0);
    for (const uint32_t handle : handles)
        EXPECT_EQ(ORUPDF_Action(h, 4544, static_cast<int32_t>(handle), const_cast<TOruActionParams*>(placement)), 0);
    played.MetafileError = ORUPDF_Action(h, 4555, 0, nullptr) == 1;
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_ENDDOC, 0, nullptr), 0);
    // The output is fetched in two calls: without a buffer the action returns the size, and with a
    // buffer of that size it fills it. Both must come after ENDDOC has completed the document and
    // before Finalize ends the handle.
    const int32_t size = ORUPDF_Action(h, ORUPDF_COPYOUTPUT, 0, nullptr);
    std::string pdf(static_cast<size_t>(size), '\0');
    ORUPDF_Action(h, ORUPDF_COPYOUTPUT, size, pdf.data());
    ORUPDF_Finalize(h);
    played.Path = CheckedFile(pdf, "wmf.pdf");
    return played;
}

// Issues a handle for the bytes, plays it as a one-page document and deletes it only after
// PlayHandles has finished with it. A refused picture is recorded by EXPECT, not ASSERT, because
// ASSERT can only be used in functions that return void.
TPlayed Play(const std::string& wmf, const TOruActionParams* placement = nullptr)
{
    const uint32_t handle = WmfHandle(wmf);
    EXPECT_NE(handle, 0u);
    TPlayed played = PlayHandles({handle}, placement);
    ORUPDF_DeleteEnhMetaFile(handle);
    return played;
}

// Cuts the size out of pdfinfo's line: ten characters are the length of "Page size:", the padding
// after it is skipped, and the text ends before " pts". "Page size:      144 x 72 pts" gives "144
// x 72". Without such a line the whole output is returned, so that the failed comparison shows
// what pdfinfo said.
std::string PageSize(const std::string& path)
{
    const std::string info = RunCommand("pdfinfo " + ShellQuoted(path)).Output;
    const size_t at = info.find("Page size:");
    if (at == std::string::npos)
        return info;
    const size_t from = info.find_first_not_of(' ', at + 10);
    return info.substr(from, info.find(" pts", from) - from);
}

// A square picture of 100 points: the box 0..1000 at 720 units per inch, drawn with a black brush.
TOruWmfBuilder Square()
{
    // 1000 units at 720 per inch are 1000 / 720 × 72 = 100 points. The black brush occupies slot
    // 0, so the first object a test creates after this gets slot 1, which is the number the later
    // SelectObject(1) calls rely on. No end record is written yet, so callers can go on appending.
    TOruWmfBuilder b;
    b.Placeable({0, 0, 1000, 1000}, 720).CreateBrush(0, kBlack).SelectObject(0);
    return b;
}

// Each of the three channels must be below 64, which leaves room for smoothing by the renderer,
// while White accepts only full 255. A mid-grey pixel is therefore neither, and fails whichever of
// the two is expected. The length check comes first so that a pixel without three channels is not
// indexed.
bool Dark(const TOruPixmap& page, int x, int y)
{
    const std::string px = page.At(x, y);
    return px.size() == 3 && static_cast<uint8_t>(px[0]) < 64 && static_cast<uint8_t>(px[1]) < 64 &&
           static_cast<uint8_t>(px[2]) < 64;
}

bool White(const TOruPixmap& page, int x, int y)
{
    return page.At(x, y) == std::string(3, '\xFF');
}

// The enhanced-metafile records of a conversion: type and the bytes after type and size.
struct TEmfRecord
{
    uint32_t Type;
    TOruByteReader Body;                // the whole record, positioned after type and size
};

std::vector<TEmfRecord> EmfRecords(const std::string& emf)
{
    std::vector<TEmfRecord> records;
    TOruByteReader r(emf);
    while (r.Has(8))
    {
        // Type and size are read through a copy of the reader, so r still stands at the record's
        // start and Take can cut out the record whole, header included. Offsets inside a record
        // count from that start.
        TOruByteReader head = r;
        const uint32_t type = head.U32LE(), size = head.U32LE();
        // A size below 8 could not even hold its own header, and 0 would keep the loop on the same
        // spot for ever. At such a size, or one that runs past the data, the walk stops and the
        // records found so far are returned.
        if (size < 8 || size > r.Remaining())
            break;
        TOruByteReader body = r.Take(size);
        body.Skip(8);
        records.push_back({type, body});
    }
    return records;
}

// Runs the converter without an engine or a page, which gives the tests its flags and the enhanced
// metafile itself.
TOruWmfConversion Convert(const std::string& wmf)
{
    return OruConvertWmf(wmf, OruLinuxPlatform().CodePages);
}
}

TEST(WmfConverter, PictureKeepsItsOwnSize)
{
    // Expected sizes are in points. A box of 2880 units at 1440 per inch is 2 inches, or 144
    // points; a window extent of 192 at 96 per inch gives the same. The sign of an extent and the
    // position of a box must not matter: -720 to 720 is 1440 units wide, one inch, hence 72.
    const struct
    {
        const char* name;
        TOruWmfBuilder wmf;
        const char* size;
    } cases[] = {
        {"placeable box at its units per inch", TOruWmfBuilder().Placeable({0, 0, 2880, 1440}, 1440), "144 x 72"},
        {"placeable box away from the origin", TOruWmfBuilder().Placeable({-720, -720, 720, 0}, 1440), "72 x 36"},
        {"placeable checksum wrong", TOruWmfBuilder().Placeable({0, 0, 2880, 1440}, 1440, false), "144 x 72"},
        {"window extent at 96 dpi", TOruWmfBuilder().SetMapMode(8).SetWindowExt(192, 96), "144 x 72"},
        {"negative window extent", TOruWmfBuilder().SetMapMode(8).SetWindowExt(192, -96), "144 x 72"},
        {"first of several window extents",
         TOruWmfBuilder().SetWindowExt(192, 96).Rectangle(0, 0, 10, 10).SetWindowExt(960, 960), "144 x 72"},
        {"header size field wrong", TOruWmfBuilder().SetWindowExt(192, 96).DeclareFileWords(3), "144 x 72"},
        {"neither: the drawing's extent", TOruWmfBuilder().Rectangle(10, 10, 96, 48), "72 x 36"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TOruWmfBuilder wmf = c.wmf;
        // This extra rectangle is part of the last case's result: together with the one from (10,
        // 10) to (96, 48) it makes the drawing reach from 0 to 96 and 0 to 48, which is 72 x 36
        // points. In the other cases the size comes from the box or the window extent, so it
        // changes nothing.
        const std::string bytes = wmf.Rectangle(0, 0, 20, 20).Eof().Bytes();
        EXPECT_EQ(PageSize(Play(bytes).Path), c.size);
    }
    // A wrong checksum is only noted: the box is still accepted, as the 144 x 72 of the third case
    // shows.
    const TOruWmfConversion bad = Convert(TOruWmfBuilder().Placeable({0, 0, 10, 10}, 96, false).Eof().Bytes());
    EXPECT_TRUE(bad.Placeable);
    EXPECT_FALSE(bad.PlaceableChecksumOk);
    EXPECT_TRUE(Convert(TOruWmfBuilder().Placeable({0, 0, 10, 10}, 96).Eof().Bytes()).PlaceableChecksumOk);
}

// Each case fills the picture's top left quarter, whatever mapping records lead there.
TEST(WmfConverter, MappingRecordsPlaceTheDrawing)
{
    // Each mapping leads to the same 50 points. With the y axis up, the origin 100 and extent -100
    // put y = 100 at the top and y = 50 halfway down. With the origin moved by 50, the rectangle
    // 50 to 100 starts at 0. The scaling record holds each divisor before its multiplier, so {1,
    // 2, 1, 2} doubles the extent from 100 to 200, and 100 units are half of it.
    const struct
    {
        const char* name;
        TOruWmfBuilder wmf;
    } cases[] = {
        {"the placeable box is the window", Square().Rectangle(0, 0, 500, 500)},
        {"the file's own window", Square().SetMapMode(8).SetWindowOrg(0, 0).SetWindowExt(100, 100)
                                      .Rectangle(0, 0, 50, 50)},
        {"y axis up", Square().SetMapMode(8).SetWindowOrg(0, 100).SetWindowExt(100, -100).Rectangle(0, 100, 50, 50)},
        {"the later of two extents", Square().SetMapMode(8).SetWindowExt(100, 100).SetWindowExt(200, 200)
                                         .Rectangle(0, 0, 100, 100)},
        {"an invalid mapping mode changes nothing", Square().SetMapMode(8).SetWindowExt(100, 100).SetMapMode(0)
                                                        .Rectangle(0, 0, 50, 50)},
        {"window origin moved", Square().SetMapMode(8).SetWindowExt(100, 100)
                                    .Record(TOruWmfBuilder::META_OFFSETWINDOWORG, {50, 50})
                                    .Rectangle(50, 50, 100, 100)},
        {"window extent scaled", Square().SetMapMode(8).SetWindowExt(100, 100)
                                     .Record(TOruWmfBuilder::META_SCALEWINDOWEXT, {1, 2, 1, 2})
                                     .Rectangle(0, 0, 100, 100)},
        {"viewport records are the picture's", Square().SetMapMode(8).SetWindowExt(100, 100)
                                                   .Record(TOruWmfBuilder::META_SETVIEWPORTEXT, {10, 10})
                                                   .Rectangle(0, 0, 50, 50)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TOruWmfBuilder wmf = c.wmf;
        const TOruPixmap page = RenderPage(Play(wmf.Eof().Bytes()).Path, 1, 72);
        // The points below are pixel positions, valid only on a page 100 pixels wide, so another
        // size stops the test here. Points at 45 and 55 enclose the edge at 50 on both axes, which
        // catches a rectangle stretched or shifted in one direction only.
        ASSERT_EQ(page.Width, 100);
        EXPECT_TRUE(Dark(page, 25, 25));
        EXPECT_TRUE(Dark(page, 45, 45));
        EXPECT_TRUE(White(page, 55, 25));
        EXPECT_TRUE(White(page, 25, 55));
        EXPECT_TRUE(White(page, 75, 75));
    }
}

// Every new object takes the lowest free slot, also one that is not drawn (palette, region,
// a record too short to read), so that later selections find the object they mean.
TEST(WmfConverter, ObjectsTakeTheLowestFreeSlot)
{
    // The slot numbers depend on the order of these calls. If the cut-short font did not take slot
    // 0, the blue brush would land there, SelectObject(4) would find nothing and the left half
    // would be painted green. Likewise the black brush must reuse slot 1, freed just before it.
    TOruWmfBuilder wmf;
    wmf.Placeable({0, 0, 1000, 1000}, 720)
        .CreateBrush(0, 0x0000FF)                       // 0: red
        .CreateBrush(0, 0x00FF00)                       // 1: green
        .CreateRegion({{0, 0, 10, 10}})                 // 2
        .CreatePalette({0x00112233})                    // 3
        .SelectObject(1)
        .DeleteObject(0)
        .Raw(0x02FB, std::string("\x10\x00", 2))        // 0: a font record cut short
        .CreateBrush(0, 0xFF0000)                       // 4: blue
        .SelectObject(4)
        .Rectangle(0, 0, 500, 1000)
        .DeleteObject(1)
        .CreateBrush(0, kBlack)                         // 1: black
        .SelectObject(1)
        .Rectangle(500, 0, 1000, 1000)
        .SelectObject(60000)                            // no such slot: nothing changes
        .DeleteObject(60000)
        .Rectangle(500, 500, 1000, 1000);
    const TOruPixmap page = RenderPage(Play(wmf.Eof().Bytes()).Path, 1, 72);
    // Brush colours carry blue in the high byte, so 0xFF0000 comes out as the RGB bytes 00 00 FF.
    EXPECT_EQ(page.At(25, 50), std::string("\x00\x00\xFF", 3));
    EXPECT_TRUE(Dark(page, 75, 25));
    EXPECT_TRUE(Dark(page, 75, 75));
}

TEST(WmfConverter, TextIsReadInTheCodePageOfItsFont)
{
    // The same byte means different letters under different character sets: E8 is "è" under 0 and
    // "и" under 204. Under 128 a character takes two bytes, so the last case turns six bytes into
    // three characters.
    const struct
    {
        uint8_t charset;
        const char* face;
        std::string bytes;
        const char* expected;           // UTF-8
    } cases[] = {
        {0, "Arial", "Cr\xE8me", "Crème"},
        {204, "Arial", "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
        {161, "Arial", "\xE1\xE2\xE3\xE4", "αβγδ"},
        {238, "Arial", "\x8F\xF3\xB3\xE6", "Źółć"},
        {128, "MS Mincho", "\x93\xFA\x96\x7B\x8C\xEA", "日本語"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        for (const bool extended : {false, true})
        {
            TOruWmfBuilder wmf;
            wmf.Placeable({0, 0, 2000, 500}, 720).CreateFont(-100, c.face, c.charset).SelectObject(0);
            // Both text records are tried. The extended one carries an advance for each byte, not
            // for each character, so the Japanese case passes six advances for three characters.
            if (extended)
                wmf.ExtTextOut(50, 100, 0, c.bytes, std::vector<int16_t>(c.bytes.size(), 80));
            else
                wmf.TextOut(50, 100, c.bytes);
            // Spaced advances may split the word; the letters and their order are what counts.
            std::string text = RunCommand("pdftotext " + ShellQuoted(Play(wmf.Eof().Bytes()).Path) + " -").Output;
            text.erase(std::remove_if(text.begin(), text.end(), [](char ch) { return ch == ' ' || ch == '\n'; }),
                       text.end());
            EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        }
    }
}

// A double-byte character is one UTF-16 unit with the advance of both its bytes; ETO_PDY
// pairs are merged the same way, and a font's face name is read in its code page.
TEST(WmfConverter, DoubleByteTextKeepsItsAdvances)
{
    TOruWmfBuilder wmf;
    // The literal is split before "B" because B is a hexadecimal digit and would otherwise be
    // taken into the escape. The bytes are A, a two-byte character and B, so the advances 10, 20,
    // 30, 40 must become 10, 50, 40. With option 0x2000 the values are x, y pairs: (1, 2) and (3,
    // 4) add up to (4, 6).
    wmf.SetWindowExt(1000, 1000).CreateFont(-100, "\x82\x6C\x82\x72 Mincho", 128).SelectObject(0)
        .ExtTextOut(0, 100, 0, "A\x93\xFA" "B", {10, 20, 30, 40})
        .ExtTextOut(0, 200, 0x2000, "\x93\xFA", {1, 2, 3, 4});
    const TOruWmfConversion converted = Convert(wmf.Eof().Bytes());
    std::vector<std::vector<int32_t>> advances;
    std::u16string face;
    for (TEmfRecord& rec : EmfRecords(converted.Emf))
        if (rec.Type == 84)
        {
            TOruByteReader r = rec.Body;
            // From the end of type and size, 36 bytes lead to the character count at offset 44 of
            // the record; 24 more after the count lead to the offset of the advances at 72.
            r.Skip(36);
            const uint32_t count = r.U32LE();
            r.Skip(24);
            const uint32_t dxOffset = r.U32LE();
            TOruByteReader dx = rec.Body.From(dxOffset);     // offsets count from the record's start
            std::vector<int32_t> values;
            // Reads to the end of the record, not just count values, so surplus advances or data
            // stored behind them would show up as extra numbers and fail the comparison. The
            // character count is then put in front, which makes {3, 10, 50, 40} mean three
            // characters and their advances.
            while (dx.Has(4))
                values.push_back(dx.I32LE());
            values.insert(values.begin(), static_cast<int32_t>(count));
            advances.push_back(values);
        }
        else if (rec.Type == 82)
        {
            TOruByteReader r = rec.Body;
            // Skips the 4-byte handle and the 28 bytes of font attributes before the face name.
            // The name ends at its first zero unit, or at the end of the record if it has none.
            r.Skip(4 + 28);
            for (char16_t c; r.Has(2) && (c = static_cast<char16_t>(r.U16LE())) != 0;)
                face += c;
        }
    ASSERT_EQ(advances.size(), 2u);
    EXPECT_EQ(advances[0], (std::vector<int32_t>{3, 10, 50, 40}));
    EXPECT_EQ(advances[1], (std::vector<int32_t>{1, 4, 6}));
    EXPECT_EQ(face, u"ＭＳ Mincho");
}

TEST(WmfConverter, EveryShapeDraws)
{
    using B = TOruWmfBuilder;
    const struct
    {
        const char* name;
        TOruWmfBuilder wmf;
        int x, y;                       // a point of the shape, in points
    } cases[] = {
        {"rectangle", Square().Rectangle(200, 200, 800, 800), 50, 50},
        {"ellipse", Square().Ellipse(200, 200, 800, 800), 50, 50},
        {"round rectangle", Square().Record(B::META_ROUNDRECT, {100, 100, 800, 800, 200, 200}), 50, 50},
        {"pie", Square().Record(B::META_PIE, {200, 500, 500, 800, 800, 800, 200, 200}), 60, 40},
        {"chord", Square().Record(B::META_CHORD, {200, 500, 500, 800, 800, 800, 200, 200}), 70, 30},
        {"polygon", Square().Poly(B::META_POLYGON, {{200, 200}, {800, 200}, {800, 800}, {200, 800}}), 50, 50},
        {"polypolygon, first", Square().PolyPolygon({{{100, 100}, {400, 100}, {400, 400}},
                                                     {{600, 600}, {900, 600}, {900, 900}, {600, 900}}}), 35, 20},
        {"polypolygon, second", Square().PolyPolygon({{{100, 100}, {400, 100}, {400, 400}},
                                                      {{600, 600}, {900, 600}, {900, 900}, {600, 900}}}), 75, 75},
        {"polyline", Square().CreatePen(0, 60, kBlack).SelectObject(1)
                         .Poly(B::META_POLYLINE, {{200, 500}, {800, 500}}), 50, 50},
        {"arc", Square().CreatePen(0, 60, kBlack).SelectObject(1)
                    .Record(B::META_ARC, {500, 200, 500, 800, 800, 800, 200, 200}), 50, 20},
        {"line", Square().CreatePen(0, 60, kBlack).SelectObject(1).Record(B::META_MOVETO, {800, 200})
                     .Record(B::META_LINETO, {800, 800}), 50, 80},
        {"pattern blit with the brush", Square().Record(B::META_PATBLT, {0x0021, 0x00F0, 600, 600, 200, 200}), 50, 50},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TOruWmfBuilder wmf = c.wmf;
        const TOruPixmap page = RenderPage(Play(wmf.Eof().Bytes()).Path, 1, 72);
        EXPECT_TRUE(Dark(page, c.x, c.y));
        // A corner that none of the shapes reaches must stay white, or a page filled with black
        // would pass every case.
        EXPECT_TRUE(White(page, 3, 97));
    }
}

// With clip records honoured, the left half of the picture is all that a full fill leaves.
TEST(WmfConverter, ClipRecordsAndRegionsClip)
{
    // Square's brush holds slot 0, so the region is object 1 in the cases that create one. It
    // clips whether chosen by the clip record 0x012C or by an ordinary SelectObject.
    const struct
    {
        const char* name;
        TOruWmfBuilder wmf;
    } cases[] = {
        {"intersected rectangle", Square().IntersectClipRect(0, 0, 500, 1000)},
        {"selected clip region", Square().CreateRegion({{0, 0, 500, 1000}}).Record(0x012C, {1})},
        {"region selected as an object", Square().CreateRegion({{0, 0, 500, 1000}}).SelectObject(1)},
        {"region in the file's window", Square().SetMapMode(8).SetWindowExt(100, 100)
                                            .CreateRegion({{0, 0, 50, 100}}).Record(0x012C, {1})},
        {"region of two scans", Square().CreateRegion({{0, 0, 500, 500}, {0, 500, 500, 1000}}).Record(0x012C, {1})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TOruWmfBuilder wmf = c.wmf;
        // The same full fill ends every case. Setting the window again also checks that the clip
        // stays where it was made: a region 50 wide in a window of 100 must still cover the left
        // half once the window is 1000 wide.
        wmf.SetMapMode(8).SetWindowOrg(0, 0).SetWindowExt(1000, 1000).Rectangle(0, 0, 1000, 1000);
        const TOruPixmap page = RenderPage(Play(wmf.Eof().Bytes()).Path, 1, 72);
        EXPECT_TRUE(Dark(page, 25, 25));
        EXPECT_TRUE(Dark(page, 25, 75));
        EXPECT_TRUE(White(page, 75, 25));
        EXPECT_TRUE(White(page, 75, 75));
    }
}

// Each bitmap record fills the top left quarter with its red pixels.
TEST(WmfConverter, BitmapRecordsDraw)
{
    using B = TOruWmfBuilder;
    const std::string info = B::DibInfo24(5, 5), red = B::DibBits24(5, 5, 0xFF0000);
    const std::string blackRows(16, '\0');  // 8 × 8 pixels of 1 bit, rows of 2 bytes: all black
    // The two unstretched records draw one pixel per logical unit, so their windows are made
    // small: 5 of 10 units and 8 of 16 units both cover half the page, as 500 of 1000 does for the
    // stretched ones.
    const struct
    {
        const char* name;
        TOruWmfBuilder wmf;
        bool isRed;
    } cases[] = {
        {"STRETCHDIB", Square().StretchDib(0, 0, 500, 500, info, red), true},
        {"DIBSTRETCHBLT", Square().DibBlt(B::META_DIBSTRETCHBLT, 0, 0, 500, 500, info, red), true},
        {"DIBBITBLT", Square().SetMapMode(8).SetWindowExt(10, 10).DibBlt(B::META_DIBBITBLT, 0, 0, 5, 5, info, red),
         true},
        {"old BITBLT of 1 bit", Square().SetMapMode(8).SetWindowExt(16, 16).BitBlt16(0, 0, 8, 8, 1, 2, blackRows),
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TOruWmfBuilder wmf = c.wmf;
        const TOruPixmap page = RenderPage(Play(wmf.Eof().Bytes()).Path, 1, 72);
        if (c.isRed)
            EXPECT_EQ(page.At(25, 25), std::string("\xFF\x00\x00", 3));
        else
            EXPECT_TRUE(Dark(page, 25, 25));
        EXPECT_TRUE(White(page, 75, 75));
    }
}

TEST(WmfConverter, RasterOperationsAndMixModesPassThrough)
{
    // The left half black by a pattern blit; the whole square inverted (DSTINVERT); then a
    // rectangle under R2_NOP, which leaves the page as it is.
    constexpr uint16_t kMetaSetRop2 = 0x0104;
    TOruWmfBuilder wmf = Square();
    wmf.Record(TOruWmfBuilder::META_PATBLT, {0x0042, 0x0000, 1000, 500, 0, 0});
    wmf.Record(TOruWmfBuilder::META_PATBLT, {0x0009, 0x0055, 1000, 1000, 0, 0});
    // The brush is still black, so a rectangle drawn in the normal mode would darken the left half
    // again. The white sample below therefore proves two things at once: the inversion turned
    // black into white, and the last rectangle left no mark.
    wmf.Record(kMetaSetRop2, {11}).Rectangle(0, 0, 1000, 1000);
    const TOruPixmap page = RenderPage(Play(wmf.Eof().Bytes()).Path, 1, 72);
    EXPECT_TRUE(White(page, 25, 50));
    EXPECT_TRUE(Dark(page, 75, 50));
}

TEST(WmfConverter, EscapesBecomeCommentsAndPenStyles)
{
    TOruWmfBuilder wmf;
    wmf.SetWindowExt(100, 100).CreatePen(0, 5, 0x0000FF).SelectObject(0)
        .Escape(15, "a comment")
        .Escape(21, std::string("\x02\x00\x00\x00", 4))     // square caps
        .Escape(22, std::string("\x02\x00\x00\x00", 4))     // bevel joins
        .Escape(23, std::string("\x07\x00\x00\x00", 4))     // miter limit
        .Escape(0x1000, "printer data");
    std::vector<std::string> comments;
    std::vector<uint32_t> penStyles, selected;
    uint32_t miterLimit = 0;
    const std::string emf = Convert(wmf.Eof().Bytes()).Emf;
    for (TEmfRecord& rec : EmfRecords(emf))
    {
        TOruByteReader& r = rec.Body;
        // The inner call runs first: it reads the length and leaves the reader at the text, which
        // Bytes then takes. The printer data escape must not appear here, since exactly one
        // comment is expected.
        if (rec.Type == 70)
            comments.emplace_back(r.Bytes(r.U32LE()));
        else if (rec.Type == 38)
        {
            r.Skip(4);
            penStyles.push_back(r.U32LE());
        }
        else if (rec.Type == 37)
            selected.push_back(r.U32LE());
        else if (rec.Type == 58)
            miterLimit = r.U32LE();
    }
    EXPECT_EQ(comments, std::vector<std::string>{"a comment"});
    // The selected pen is made again with the square cap (0x100), then with the bevel join (0x1000) too.
    EXPECT_EQ(penStyles, (std::vector<uint32_t>{0, 0x0100, 0x1100}));
    // Slot 0 is selected as handle 1, because index 0 of an enhanced metafile stands for the
    // metafile itself. Both remade pens are selected under the one handle 65536. A style has to
    // keep what earlier escapes set: 0x0100 and 0x1000 together give 0x1100.
    EXPECT_EQ(selected, (std::vector<uint32_t>{1, 65536, 65536}));
    EXPECT_EQ(miterLimit, 7u);
}

// A complete enhanced metafile in "WMFC" comments is played instead of the records;
// with a chunk missing the records are converted.
TEST(WmfConverter, EmbeddedEnhancedMetafileIsPlayedWhenComplete)
{
    TOruEmfBuilder emfBuilder;
    const std::string emf = emfBuilder.Header({0, 0, 96, 48}).Rectangle(0, 0, 48, 48).Eof().Bytes();
    // Passing -1 leaves no chunk out; 1 drops one. An enhanced metafile's header alone takes at
    // least 88 bytes, so pieces of 64 bytes always make more than one chunk, and a dropped chunk
    // leaves a gap among others that are present.
    const auto wmf = [&](int missing) {
        TOruWmfBuilder b;
        return b.SetWindowExt(200, 200).EmbeddedEmf(emf, 64, missing).Rectangle(0, 0, 100, 100).Eof().Bytes();
    };
    const TOruWmfConversion whole = Convert(wmf(-1));
    EXPECT_TRUE(whole.Embedded);
    EXPECT_EQ(whole.Emf, emf);
    const TOruWmfConversion broken = Convert(wmf(1));
    EXPECT_FALSE(broken.Embedded);
    // The page size tells which picture was played: the embedded one is 96 x 48 pixels, or 72 x 36
    // points, while the outer window of 200 units gives 200 / 96 × 72 = 150.
    EXPECT_EQ(PageSize(Play(wmf(-1)).Path), "72 x 36");
    EXPECT_EQ(PageSize(Play(wmf(1)).Path), "150 x 150");
}

// A damaged record ends the picture with what was drawn before it and is reported; a record
// too short for its parameters, or with counts beyond its size, is skipped.
TEST(WmfConverter, DamagedRecordsAreContained)
{
    using B = TOruWmfBuilder;
    // The lambda returns the builder by value, so each case extends its own copy and nothing
    // refers to the temporary from Square().
    const auto base = [] { return Square().Rectangle(0, 0, 500, 500); };
    // Only a size that cannot be stepped over counts as damage: 1000 words run past the data, and
    // 2 are fewer than the 3 words of a record header. The other cases have sound sizes but false
    // contents, for example 0x7530 = 30000 points with room for one, or a text length of 255 with
    // four bytes behind it.
    const struct
    {
        const char* name;
        TOruWmfBuilder wmf;
        bool damaged;
    } cases[] = {
        {"record past the end", base().Rectangle(500, 500, 1000, 1000).DeclareLastSize(1000), true},
        {"record shorter than its own header", base().Rectangle(500, 500, 1000, 1000).DeclareLastSize(2), true},
        {"parameters missing", base().Record(B::META_RECTANGLE, {1000, 1000}), false},
        {"more points than held", base().Raw(B::META_POLYGON, std::string("\x30\x75\x00\x00\x00\x00", 6)), false},
        {"text longer than its record", base().Raw(0x0521, std::string("\xFF\x00" "abcd", 6)), false},
        {"region scans past the record", base().Raw(0x06FF, std::string(22, '\x01')).Record(0x012C, {1}), false},
        {"DIB header past the record", base().Raw(B::META_STRETCHDIB, std::string(30, '\x05')), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TOruWmfBuilder wmf = c.wmf;
        // No end record is added here, and the cases that expect no damage show that its absence
        // alone is not reported. It also leaves the record changed by DeclareLastSize as the last
        // one in the data.
        const TPlayed played = Play(wmf.Bytes());
        EXPECT_EQ(played.MetafileError, c.damaged);
        const TOruPixmap page = RenderPage(played.Path, 1, 72);
        EXPECT_TRUE(Dark(page, 25, 25));
        // In the first two cases the damaged record is a rectangle over this very point, so white
        // here means that it was not drawn.
        EXPECT_TRUE(White(page, 75, 75));
    }
    TOruWmfBuilder truncated = base();
    std::string bytes = truncated.Rectangle(0, 0, 10, 10).Eof().Bytes();
    // The end record takes 6 bytes, so removing 9 also cuts 3 bytes off the rectangle before it.
    bytes.resize(bytes.size() - 9);     // the file ends inside the second rectangle
    EXPECT_TRUE(Play(bytes).MetafileError);
}

// A rectangle from the host: a converted picture keeps its aspect in it, an enhanced one fills it.
TEST(WmfConverter, HostRectangleKeepsThePicturesAspect)
{
    TOruActionParams placement{};
    placement.Width = 144;
    placement.Height = 144;
    TOruWmfBuilder wide;
    wide.Placeable({0, 0, 2880, 1440}, 1440).CreateBrush(0, kBlack).SelectObject(0).Rectangle(0, 0, 2880, 1440);
    // The picture is twice as wide as high, so within 144 x 144 it becomes 144 x 72, and the page
    // takes that size. The dark point at (140, 68), close to the far corner, shows that the
    // drawing covers the page and is not merely placed on it.
    const TPlayed played = Play(wide.Eof().Bytes(), &placement);
    EXPECT_EQ(PageSize(played.Path), "144 x 72");
    const TOruPixmap page = RenderPage(played.Path, 1, 72);
    EXPECT_TRUE(Dark(page, 140, 68));
    TOruEmfBuilder emf;
    const std::string enhanced = emf.Header({0, 0, 192, 96}).Eof().Bytes();
    const uint32_t handle = ORUPDF_SetEnhMetaFileBits(static_cast<uint32_t>(enhanced.size()),
                                                      reinterpret_cast<const uint8_t*>(enhanced.data()));
    EXPECT_EQ(PageSize(PlayHandles({handle}, &placement).Path), "144 x 144");
    ORUPDF_DeleteEnhMetaFile(handle);
}

TEST(WmfConverter, HandlesAreIssuedForWindowsMetafilesOnly)
{
    const std::string wmf = Square().Rectangle(0, 0, 500, 500).Eof().Bytes();
    TOruEmfBuilder emf;
    const std::string enhanced = emf.Header({0, 0, 96, 96}).Eof().Bytes();
    std::string badVersion = TOruWmfBuilder().Eof().Bytes();
    // Byte 4 is the low byte of the version field, the third word of a header without a placeable
    // part. The 30-byte piece in the list below ends inside the header too: 22 bytes of placeable
    // box are followed by only 8 of the 18 that should come next.
    badVersion[4] = 0x07;
    for (const std::string& bytes : {enhanced, badVersion, wmf.substr(0, 30), std::string("not a metafile at all")})
        EXPECT_EQ(WmfHandle(bytes), 0u);
    EXPECT_EQ(ORUPDF_SetWinMetaFileBits(0, nullptr), 0u);
    // A length without data must be refused as well, before anything is read through the null
    // pointer.
    EXPECT_EQ(ORUPDF_SetWinMetaFileBits(10, nullptr), 0u);
    // Read from a file, a Windows metafile is converted like its bytes.
    const std::string path = TestTempPath("picture.wmf");
    WriteFileBytes(path, wmf);
    // The same call opens enhanced metafiles, so the kind of picture has to be recognised from the
    // file's contents. The rendered page then proves that the handle holds a drawable picture.
    const uint32_t fromFile = ORUPDF_GetEnhMetaFile(path.c_str());
    ASSERT_NE(fromFile, 0u);
    const TOruPixmap page = RenderPage(PlayHandles({fromFile}).Path, 1, 72);
    EXPECT_TRUE(Dark(page, 25, 25));
    EXPECT_EQ(ORUPDF_DeleteEnhMetaFile(fromFile), 1);
}
