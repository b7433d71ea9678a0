// The record player: header and fitting, the record loop, damaged records, clips and paths.
#include <gtest/gtest.h>

#include "common/OruError.h"
#include "support/OruEmfBuilder.h"
#include "support/OruTestDevice.h"
#include "support/OruTestText.h"

namespace
{
using B = TOruEmfBuilder;

B Picture()
{
    B b;
    b.Header({0, 0, 400, 400});
    return b;
}

// What a playback writes after the picture's transformation.
std::string Body(const std::string& content)
{
    const size_t at = content.find(" cm ");
    return at == std::string::npos ? content : content.substr(at + 4);
}
}

TEST(EmfPlayer, HeaderGivesUnitsAndPictureSize)
{
    TOruTestDevice d;
    d.Play(Picture().Eof().Bytes());
    EXPECT_EQ(d.FPictures, 1);
    EXPECT_EQ(d.FPicturesEnded, 1);
    EXPECT_EQ(d.FPictureWidth, 400);
    EXPECT_EQ(d.FPictureHeight, 400);
    EXPECT_EQ(d.FPictureXRes, 96);
    // Without bounds the reference device decides, and the bounds are the picture size.
    TOruTestDevice n;
    n.Play(B().Header({0, 0, 0, 50}, {0, 0, 100, 100}, 1000, 1000, 0, 0).Eof().Bytes());
    EXPECT_EQ(n.FPictureXRes, 96);
    EXPECT_EQ(n.FPictureWidth, 0);
    EXPECT_EQ(n.FPictureHeight, 50);
    // The units, the base matrix and the resolutions are back as they were.
    EXPECT_EQ(n.FDCStack.FUnitsX, 72);
    EXPECT_EQ(n.FXRes, 72);
}

TEST(EmfPlayer, FrameFitting)
{
    const struct { const char* name; int32_t width; uint16_t options; long double fit; } kCases[] = {
        {"own size", 0, 0, 1},
        {"twice the frame width", 144, 0, 1},
        {"half", 72, 0, 0.5L},
        {"fitting switched off", 72, 0x4000, 1},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        TOruTestDevice d;
        d.FSettings.DrawOptions = c.options;
        // A frame 5080 hundredths of a millimetre (two inches) wide.
        const std::string emf = B().Header({0, 0, 192, 192}, {0, 0, 5080, 5080}).Eof().Bytes();
        d.Reset();
        d.PlayMetafile(reinterpret_cast<const uint8_t*>(emf.data()), emf.size(), 0, 0, c.width, c.width, false, 0, 0);
        EXPECT_DOUBLE_EQ(static_cast<double>(d.FDCStack.FFitX), static_cast<double>(c.fit));
    }
}

TEST(EmfPlayer, HeaderOnlyStartsThePictureButPlaysNothing)
{
    TOruTestDevice d;
    const std::string emf = Picture().Rectangle(0, 0, 5, 5).Eof().Bytes();
    d.Reset();
    d.PlayMetafile(reinterpret_cast<const uint8_t*>(emf.data()), emf.size(), 0, 0, 0, 0, true, 0, 0);
    EXPECT_EQ(d.FPictures, 1);
    EXPECT_EQ(d.FPicturesEnded, 0);
    EXPECT_EQ(d.Content(), "");
    EXPECT_FALSE(d.PlayMetafile(nullptr, 0, 0, 0, 0, 0, false, 0, 0));
}

TEST(EmfPlayer, NotAnEnhancedMetafile)
{
    TOruTestDevice d;
    std::string emf = Picture().Eof().Bytes();
    emf[40] = 'X';
    try
    {
        d.Play(emf);
        FAIL();
    }
    catch (const TOruError& e)
    {
        EXPECT_STREQ(e.what(), "This is not an enhanced metafile");
    }
    EXPECT_EQ(d.FXRes, 72);
}

TEST(EmfPlayer, RecordsAfterTheEndAreNotPlayed)
{
    TOruTestDevice d;
    const std::string text = d.Play(Picture().Rectangle(0, 0, 5, 5).Eof().Rectangle(0, 0, 7, 7).Eof().Bytes());
    EXPECT_NE(text.find("0 0 5 -5 re"), std::string::npos);
    EXPECT_EQ(text.find("0 0 7 -7 re"), std::string::npos);
    EXPECT_FALSE(d.FMetafileError);
}

TEST(EmfPlayer, OverrunningRecordsStopPlaybackAndSetTheError)
{
    const struct { const char* name; std::string emf; const char* record; } kCases[] = {
        {"last record cut short", Picture().Rectangle(0, 0, 5, 5).Rectangle(0, 0, 7, 7).CutEnd(4).Bytes(), "2"},
        {"size beyond the data", Picture().Rectangle(0, 0, 5, 5).Rectangle(0, 0, 7, 7).DeclareLastSize(4000).Bytes(),
         "2"},
        {"size below a record head", Picture().Rectangle(0, 0, 5, 5).Rectangle(0, 0, 7, 7).DeclareLastSize(4).Bytes(),
         "2"},
        {"more records announced than present",
         Picture().Rectangle(0, 0, 5, 5).Rectangle(0, 0, 7, 7).DeclareRecordCount(1000).Bytes(), "3"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        TOruTestDevice d;
        const std::string text = d.Play(c.emf);
        EXPECT_TRUE(d.FMetafileError);
        const std::string expected = std::string("PDF engine detected problem in EMF data [rec ") + c.record + "] ";
        EXPECT_EQ(d.FDebugOutput.rfind(expected, 0), 0u) << d.FDebugOutput;
        EXPECT_NE(text.find("0 0 5 -5 re"), std::string::npos);     // earlier records were drawn
        EXPECT_EQ(d.FPicturesEnded, 1);
    }
}

TEST(EmfPlayer, RecordsTooShortOrOverCountedAreSkipped)
{
    std::string shortRect;
    B::PutI32(shortRect, 1);
    B::PutI32(shortRect, 2);
    std::string tooManyPoints;
    B::PutI32(tooManyPoints, 0); B::PutI32(tooManyPoints, 0); B::PutI32(tooManyPoints, 9); B::PutI32(tooManyPoints, 9);
    B::PutU32(tooManyPoints, 0x40000000);                   // points claimed
    B::PutI32(tooManyPoints, 1); B::PutI32(tooManyPoints, 1);
    std::string polyCounts;
    B::PutI32(polyCounts, 0); B::PutI32(polyCounts, 0); B::PutI32(polyCounts, 9); B::PutI32(polyCounts, 9);
    B::PutU32(polyCounts, 1);                               // one polygon
    B::PutU32(polyCounts, 2);                               // of two points in all
    B::PutU32(polyCounts, 3);                               // claiming three
    B::PutI32(polyCounts, 1); B::PutI32(polyCounts, 1); B::PutI32(polyCounts, 2); B::PutI32(polyCounts, 2);
    TOruTestDevice d;
    const std::string text = d.Play(Picture()
                                        .Raw(43, shortRect)
                                        .Raw(B::EMR_POLYLINE, tooManyPoints)
                                        .Raw(B::EMR_POLYLINE16, tooManyPoints)
                                        .Raw(B::EMR_POLYPOLYGON, polyCounts)
                                        .Raw(B::EMR_EXTTEXTOUTW, std::string(80, '\xff'))
                                        .Raw(B::EMR_EXTSELECTCLIPRGN, std::string(8, '\xff'))
                                        .Rectangle(0, 0, 3, 3)
                                        .Eof()
                                        .Bytes());
    EXPECT_FALSE(d.FMetafileError);
    EXPECT_EQ(Body(text), "1 1 1 rg  0 G 0.000 w 0 J 0 0 3 -3 re b* Q ");
}

TEST(EmfPlayer, ObjectsThroughTheHandleMap)
{
    TOruTestDevice d;
    const std::string text = d.Play(Picture()
                                        .CreatePen(1, 0, 2, 0x0000FF)
                                        .CreateBrush(2, 0, 0x00FF00)
                                        .SelectObject(1)
                                        .SelectObject(2)
                                        .SelectObject(0x80000000u | 5)      // NULL_BRUSH
                                        .SelectObject(77)                   // unknown index: nothing
                                        .ExtCreatePen(3, 0x200, 4, 0xFF0000)
                                        .SelectObject(3)
                                        .Rectangle(0, 0, 3, 3)
                                        .Eof()
                                        .Bytes());
    EXPECT_EQ(Body(text), "1 1 1 rg 0 0 1 RG 4.000 w 0 J 0 0 3 -3 re S Q ");
    // A pattern brush without its bitmap still takes its index: selecting it leaves the pen and
    // brush alone instead of picking up the wide red pen the index named before.
    for (const uint32_t type : {93u, 94u})
    {
        SCOPED_TRACE(type);
        std::string pattern;
        B::PutU32(pattern, 1);                                  // ihBrush
        B::PutU32(pattern, 0);                                  // iUsage
        TOruTestDevice p;
        const std::string drawn = p.Play(Picture()
                                             .CreatePen(1, 0, 40, 0x0000FF)
                                             .SelectObject(1)
                                             .SelectObject(0x80000000u | 7)     // BLACK_PEN
                                             .DeleteObject(1)
                                             .Raw(type, pattern)
                                             .SelectObject(1)
                                             .Rectangle(0, 0, 3, 3)
                                             .Eof()
                                             .Bytes());
        EXPECT_EQ(Body(drawn), "1 1 1 rg  0 G 0.500 w 0 J 0 0 3 -3 re b* Q ");
    }
}

TEST(EmfPlayer, HandleIndicesAboveTheCapMakeNoObject)
{
    // The handle map grows to the largest index a record names, so the index is capped: one
    // record naming index 2^31 - 1 would otherwise claim 8 GB.
    const auto drawn = [](bool withPen, uint32_t index) {
        B b = Picture();
        if (withPen)
            b.CreatePen(index, 0, 40, 0x0000FF).SelectObject(index);
        TOruTestDevice d;
        return Body(d.Play(b.Rectangle(0, 0, 3, 3).Eof().Bytes()));
    };
    const std::string plain = drawn(false, 0);
    EXPECT_NE(drawn(true, 65536), plain);           // the largest index still holds an object
    EXPECT_EQ(drawn(true, 65537), plain);
    EXPECT_EQ(drawn(true, 0x7FFFFFFFu), plain);
}

TEST(EmfPlayer, IntersectClipRectNeedsTheOptionAndAStrictRectangle)
{
    const auto play = [](uint16_t options, int32_t l, int32_t t) {
        TOruTestDevice d;
        d.FSettings.DrawOptions = options;
        return d.Play(Picture().IntersectClipRect(l, t, 32000, 5).Rectangle(0, 0, 1, 1).Eof().Bytes());
    };
    const std::string unclipped = "q 0.750 0 0 0.750 0 0 cm 1 1 1 rg  0 G 0.000 w 0 J 0 0 1 -1 re b* Q ";
    EXPECT_EQ(play(0x0020, -1, 0), unclipped);
    EXPECT_EQ(play(0x0020, 0, 0), "q 0.000 -3.750 24000.000 3.750 re W n 0.750 0 0 0.750 0 0 cm 1 1 1 rg  0 G 0.000 w 0 J "
                                  "0 0 1 -1 re b* Q ");
    EXPECT_EQ(play(0, 0, 0), unclipped);
}

TEST(EmfPlayer, ClipRegionReplacesTheClipByGoingBackALevel)
{
    TOruTestDevice d;
    d.FSettings.DrawOptions = 0x0020;
    const std::string text = d.Play(Picture()
                                        .IntersectClipRect(0, 0, 50, 50)
                                        .Rectangle(0, 0, 3, 3)
                                        .ExtSelectClipRgn(5, {{10, 10, 20, 20}, {30, 10, 40, 20}})
                                        .Rectangle(0, 0, 4, 4)
                                        .ExtSelectClipRgn(5, {})
                                        .Eof()
                                        .Bytes());
    // A clip that does not narrow the one in force goes back to the level below it; that level
    // has its own matrix and state, so both are written again.
    EXPECT_EQ(text, "q 0.000 -37.500 37.500 37.500 re W n 0.750 0 0 0.750 0 0 cm 1 1 1 rg  0 G 0.000 w 0 J "
                    "0 0 3 -3 re b* Q q 7.500 -15.000 7.500 7.500 re 22.500 -15.000 7.500 7.500 re W n "
                    "0.750 0 0 0.750 0 0 cm 1 1 1 rg  0 G 0.000 w 0 J 0 0 4 -4 re b* Q ");
    EXPECT_EQ(CountOf(text, "q "), CountOf(text, "Q "));
}

TEST(EmfPlayer, SelectClipPathWorksWithoutTheOption)
{
    TOruTestDevice d;
    const std::string text = d.Play(Picture()
                                        .BeginPath()
                                        .Rectangle(0, 0, 9, 9)
                                        .EndPath()
                                        .SelectClipPath(5)
                                        .Rectangle(0, 0, 1, 1)
                                        .Eof()
                                        .Bytes());
    EXPECT_EQ(Body(text), "1 1 1 rg  0 G 0.000 w 0 J 1.333 0 0 1.333 0 0 cm 0.000 0.000 m 6.750 0.000 l 6.750 -6.750 l "
                          "0.000 -6.750 l h W* n 0.750 0 0 0.750 0 0 cm 0 J 0 0 1 -1 re b* Q ");
}

TEST(EmfPlayer, PathBrackets)
{
    const std::vector<std::vector<TOruEmfPoint>> lines = {{{0, 0}, {5, 0}}, {{0, 5}, {5, 5}}};
    // Outside a bracket a 16-bit poly-polyline is stroked as one path.
    TOruTestDevice a;
    EXPECT_EQ(Body(a.Play(Picture().PolyPoly(B::EMR_POLYPOLYLINE16, lines).Eof().Bytes())),
              "1 1 1 rg  0 G 0.000 w 0 J 0 0 m 5 0 l 0 -5 m 5 -5 l S Q ");
    // Inside one it waits for the outer stroke.
    TOruTestDevice b;
    const std::string inner = Body(b.Play(
        Picture().BeginPath().PolyPoly(B::EMR_POLYPOLYLINE16, lines).LineTo(9, 9).EndPath().StrokePath().Eof().Bytes()));
    EXPECT_EQ(CountOf(inner, "S "), 1u);
    EXPECT_EQ(inner.substr(inner.size() - 4), "S Q ");
    // Two opening brackets and an abort leave no bracket open.
    TOruTestDevice c;
    c.Play(Picture().BeginPath().BeginPath().AbortPath().Eof().Bytes());
    EXPECT_EQ(c.FPathDepth, 0);
}

TEST(EmfPlayer, ArcWithoutPointsIsAnOpenEllipse)
{
    TOruTestDevice d;
    const std::string text = d.Play(Picture()
                                        .ArcLike(45, {0, 0, 101, 51}, {0, 0}, {0, 0})
                                        .ArcLike(55, {0, 0, 101, 51}, {0, 0}, {0, 0})
                                        .Eof()
                                        .Bytes());
    EXPECT_NE(text.find("c h S "), std::string::npos) << text;
    // ArcTo with coinciding points is a full arc from the current position, never a closed ellipse.
    EXPECT_EQ(CountOf(text, " h "), 1u) << text;
}

TEST(EmfPlayer, MappingModesPlaceTheDrawing)
{
    // MM_LOMETRIC on a page of 792 points: y up, a tenth of a millimetre per unit.
    TOruTestDevice d;
    d.FDCStack.FPageHeight = 792;
    const std::string text = d.Play(Picture().SetMapMode(2).Rectangle(0, 0, 254, -254).Eof().Bytes());
    EXPECT_EQ(text.find("q 0.283 0 0 0.283 0 0 cm "), 0u) << text;
    // The y reference is the page height in logical units: the top of the page is y = 0.
    EXPECT_EQ(d.FDCStack.FMapping.YReference, 2799);             // 792 / 0.283
    EXPECT_NE(text.find("0 2799 254 -254 re"), std::string::npos) << text;
}

TEST(EmfPlayer, SixteenBitRecordsAreWidened)
{
    TOruTestDevice d;
    const std::string text =
        d.Play(Picture().Poly(B::EMR_POLYGON16, {{-3, -4}, {30000, 0}, {0, -32768}}).Eof().Bytes());
    EXPECT_EQ(Body(text), "1 1 1 rg  0 G 0.000 w 0 J -3 4 m 30000 0 l 0 32768 l  h b* Q ");
}

TEST(EmfPlayer, PictureStartsWhereItsDrawingIs)
{
    // Frames and bounds at 96 pixels per inch; the picture's transformation shows where the drawing goes.
    const struct { const char* name; TOruEmfRect bounds, frame; const char* cm; int32_t height; } kCases[] = {
        {"drawing inside its frame", {0, 0, 400, 300}, {0, 0, 10583, 7938}, "q 0.750 0 0 0.750 0 0 cm ", 300},
        // Bounds above a frame at the origin: moved up by 517 pixels, the page keeps all of them.
        {"drawing above its frame", {1, -517, 473, 10}, {0, 0, 12541, 13705}, "q 0.750 0 0 0.750 0 -387.750 cm ", 528},
        // Mapping modes with the y axis up record frames above the origin: the picture starts at the frame.
        {"frame above the origin", {0, -300, 400, 0}, {0, -7938, 10583, 0}, "q 0.750 0 0 0.750 0 -225.000 cm ", 300},
        {"drawing left of its frame", {-500, 0, -101, 300}, {0, 0, 10583, 7938}, "q 0.750 0 0 0.750 375.000 0 cm ", 300},
        // Lines and text spilling a little over the frame keep their place.
        {"spilling over the frame", {-41, -41, 3303, 2402}, {0, 0, 86318, 62357}, "q 0.750 0 0 0.750 0 0 cm ", 2357},
        // A drawing far larger than its frame is not taken for a misplaced one.
        {"bounds far larger than the frame", {-7000, 0, -100, 300}, {0, 0, 10583, 7938},
         "q 0.750 0 0 0.750 0 0 cm ", 300},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        TOruTestDevice d;
        const std::string text = d.Play(B().Header(c.bounds, c.frame).Rectangle(0, 0, 5, 5).Eof().Bytes());
        EXPECT_EQ(text.rfind(c.cm, 0), 0u) << text;
        EXPECT_EQ(d.FPictureHeight, c.height);
    }
}

namespace
{
// A device whose pictures start their own page at one resolution for both axes, as the document
// device does.
class TPageDevice : public TOruTestDevice
{
public:
    bool BeginPicture(int32_t width, int32_t height, int32_t xRes, int32_t yRes) override
    {
        TOruTestDevice::BeginPicture(width, height, xRes, yRes);
        FDCStack.FPageHeight = 0;
        FDCStack.SetResolution(xRes > yRes ? xRes : yRes, xRes > yRes ? xRes : yRes);
        return true;
    }
};
}

TEST(EmfPlayer, PictureOnItsOwnPageKeepsFittingAndOffset)
{
    // 96 pixels per inch across and 48 down: a page started at that resolution keeps both scales.
    TPageDevice d;
    const std::string emf = B().Header({0, 0, 192, 96}, {0, 0, 5080, 5080}, 960, 480, 254, 254)
                                .Rectangle(0, 0, 5, 5).Eof().Bytes();
    EXPECT_EQ(d.Play(emf).rfind("q 0.750 0 0 1.500 0 0 cm ", 0), 0u) << d.Content();
    // Fitted to 72 x 72 points (half the frame) one inch from the left, at 72 units per inch.
    TPageDevice f;
    EXPECT_EQ(f.Play(emf, 72, 0, 72, 72).rfind("q 0.375 0 0 0.750 72.000 0 cm ", 0), 0u) << f.Content();
}

TEST(EmfPlayer, OffsetIsInTheCallersUnits)
{
    // One inch to the right and half an inch down at 72 units per inch, whatever the metafile's units.
    TOruTestDevice d;
    const std::string text = d.Play(Picture().Rectangle(0, 0, 5, 5).Eof().Bytes(), 72, 36);
    EXPECT_EQ(text.rfind("q 0.750 0 0 0.750 72.000 -36.000 cm ", 0), 0u) << text;
}

TEST(EmfPlayer, ViewportOriginIsInDeviceUnitsUnderFixedMappingModes)
{
    // MM_LOMETRIC on a 96 pixels per inch device with the viewport origin one inch in and down: the
    // logical origin lands one inch (72 points) from the page's corner.
    TOruTestDevice d;
    d.FDCStack.FPageHeight = 792;
    const std::string text =
        d.Play(Picture().SetMapMode(2).SetViewportOrg(96, 96).Rectangle(0, 0, 254, -254).Eof().Bytes());
    EXPECT_EQ(text.rfind("q 0.283 0 0 0.283 72.000 -72.000 cm ", 0), 0u) << text;
}
