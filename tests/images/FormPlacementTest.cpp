// Form XObjects placed into rectangles, checked on pages rendered by poppler (and read by
// mupdf and qpdf): the form's drawing lands where and as large as the rectangle says, for
// forms and pages of different resolutions.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "ImageTestSupport.h"
#include "Quov200A.h"
#include "images/OruPdfForm.h"
#include "support/OruEmfBuilder.h"

namespace
{
constexpr uint32_t kBlue = 0xFF0000, kRed = 0x0000FF, kGreen = 0x00FF00;
constexpr uint32_t kPatCopy = 0x00F00021;
constexpr int kDpi = 144;                       // two pixels per point

struct TImage : TOruPixmap
{
    // The box of the pixels that are clearly not white, as left, top, right, bottom.
    std::vector<int> InkBox() const
    {
        std::vector<int> box{Width, Height, -1, -1};
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
            {
                const std::string p = At(x, y);
                if (static_cast<uint8_t>(p[0]) + static_cast<uint8_t>(p[1]) + static_cast<uint8_t>(p[2]) < 600)
                {
                    box[0] = std::min(box[0], x);
                    box[1] = std::min(box[1], y);
                    box[2] = std::max(box[2], x);
                    box[3] = std::max(box[3], y);
                }
            }
        return box;
    }
};

// Page `page` rendered by poppler at kDpi; mupdf must read the whole file without a word.
TImage Render(const std::string& path, int page)
{
    const TCommandResult mu = RunCommand("mutool draw -q -F png -o /dev/null '" + path +
                                         "' 2>&1 | grep -v 'ICC support is not available'");
    EXPECT_EQ(mu.Output, "") << "mupdf warned";
    const std::string ppm = TestTempPath("form");
    const std::string n = std::to_string(page);
    const TCommandResult r = RunCommand("pdftoppm -r " + std::to_string(kDpi) + " -f " + n + " -l " + n +
                                        " -singlefile '" + path + "' '" + ppm + "'");
    EXPECT_EQ(r.Output, "") << "poppler warned";
    TImage image;
    static_cast<TOruPixmap&>(image) = ReadPnm(ppm + ".ppm");
    return image;
}

// The pixels of a point rectangle at kDpi.
int Px(double points)
{
    return static_cast<int>(points * kDpi / 72 + 0.5);
}

// The form drawing of these tests: blue over its whole area, its top-left tenth red.
// Placed at x, y, w, h (points from the top-left corner) it shows red just inside the
// top-left corner, blue just inside the other three, and white just outside all four.
void ExpectPlaced(const TImage& image, double x, double y, double w, double h, const std::string& what)
{
    const int l = Px(x), t = Px(y), r = Px(x + w) - 1, b = Px(y + h) - 1;
    const std::string red = Rgb(255, 0, 0), blue = Rgb(0, 0, 255), white = Rgb(255, 255, 255);
    EXPECT_EQ(image.At(l + 2, t + 2), red) << what << ": top-left";
    EXPECT_EQ(image.At(r - 2, t + 2), blue) << what << ": top-right";
    EXPECT_EQ(image.At(l + 2, b - 2), blue) << what << ": bottom-left";
    EXPECT_EQ(image.At(r - 2, b - 2), blue) << what << ": bottom-right";
    EXPECT_EQ(image.At(Px(x + w / 10) + 2, Px(y + h / 10) + 2), blue) << what << ": past the red tenth";
    for (const auto& [px, py] : {std::pair{l - 3, t - 3}, {r + 3, t - 3}, {l - 3, b + 3}, {r + 3, b + 3}})
    {
        if (px >= 0 && py >= 0 && px < image.Width && py < image.Height)
        {
            EXPECT_EQ(image.At(px, py), white) << what << ": outside at " << px << ", " << py;
        }
    }
}

// A picture of 300 x 200 pixels at 96 dpi: blue everywhere, red in its top-left tenth, and
// blue again far beyond its bounds, which must not show outside the form.
std::string CardMetafile(bool overflow)
{
    TOruEmfBuilder b;
    b.Header(TOruEmfRect{0, 0, 300, 200});
    b.CreateBrush(1, 0, kBlue).SelectObject(1).BitBlt(0, 0, 300, 200, kPatCopy);
    b.CreateBrush(2, 0, kRed).SelectObject(2).BitBlt(0, 0, 30, 20, kPatCopy);
    if (overflow)
        b.SelectObject(1).BitBlt(0, 200, 1200, 800, kPatCopy).BitBlt(300, 0, 900, 200, kPatCopy);
    return b.Eof().Bytes();
}

enum TContent
{
    ctMetafile,                 // a metafile played into the form, fitted to its size
    ctDirect,                   // the drawing operations, in the form's host units
};

// Records the form "Card" of w x h host units at res dpi.
void RecordCard(TOruPDFDevice& device, int32_t w, int32_t h, int32_t res, TContent content,
                const std::string& name = "Card")
{
    device.BeginForm(name, w, h, res, res, 0);
    if (content == ctMetafile)
    {
        const std::string emf = CardMetafile(true);
        device.PlayMetafile(reinterpret_cast<const uint8_t*>(emf.data()), emf.size(), 0, 0, w, h, false, 0, 0);
    }
    else
    {
        device.FillRectColor(0, 0, w, h, kBlue);
        device.FillRectColor(0, 0, w / 10, h / 10, kRed);
        device.FillRectColor(w, 0, 4 * w, 4 * h, kBlue);        // outside the form
    }
    device.EndForm();
}

// A letter page at res dpi with something drawn in the page's own host units first, so
// that the page's drawing matrix is in force when the form is placed.
void StartLetterPage(TOruPDFDevice& device, int32_t res)
{
    device.StartPage(res * 17 / 2, res * 11, res, res, 0);
    device.FillRectColor(res * 8, res * 10, res / 4, res / 4, kGreen);
}
}

TEST(FormPlacement, TheDrawingFillsTheRectangleForEachResolution)
{
    struct TCase
    {
        int32_t FormRes, PageRes;
        TContent Content;
        double X, Y, W, H;      // points; W or H 0: the form's own size
    };
    // Every form is 3 x 2 inches (216 x 144 points) in its own host units.
    const TCase cases[] = {
        {96, 72, ctMetafile, 72, 144, 216, 144},
        {96, 72, ctDirect, 36, 36, 0, 0},
        {300, 72, ctDirect, 100, 50, 300, 100},
        {300, 72, ctMetafile, 300, 500, 108, 216},
        {96, 300, ctMetafile, 36, 400, 108, 72},
        {300, 300, ctDirect, 0, 0, 0, 0},
        {72, 96, ctDirect, 200, 300, 360, 240},
        {48, 72, ctMetafile, 20, 600, 0, 0},         // a form below 72 dpi keeps its whole drawing
        {1440, 300, ctDirect, 400, 20, 150, 300},
    };
    for (const TCase& c : cases)
    {
        const std::string what = std::to_string(c.FormRes) + " dpi form on a " + std::to_string(c.PageRes) +
                                 " dpi page, " + (c.Content == ctMetafile ? "metafile" : "direct");
        TImageDoc doc;
        RecordCard(*doc.Device, 3 * c.FormRes, 2 * c.FormRes, c.FormRes, c.Content);
        StartLetterPage(*doc.Device, c.PageRes);
        doc.Device->DrawXObject("card", static_cast<int32_t>(c.X), static_cast<int32_t>(c.Y),
                                static_cast<int32_t>(c.W), static_cast<int32_t>(c.H), 0);
        const std::string path = doc.Finish("placed.pdf");
        const TImage image = Render(path, 1);
        ASSERT_EQ(image.Width, Px(612)) << what;
        const double w = c.W != 0 ? c.W : 216, h = c.H != 0 ? c.H : 144;
        ExpectPlaced(image, c.X, c.Y, w, h, what);
        // The page's own green mark aside, all ink lies in the rectangle, within a pixel.
        TImage withoutMark = image;
        for (int y = Px(720) - 2; y < Px(738) + 2; ++y)
            for (int x = Px(576) - 2; x < Px(594) + 2; ++x)
                withoutMark.Samples.replace(3 * (static_cast<size_t>(y) * image.Width + x), 3, Rgb(255, 255, 255));
        const std::vector<int> box = withoutMark.InkBox();
        const std::vector<int> expected{Px(c.X), Px(c.Y), Px(c.X + w) - 1, Px(c.Y + h) - 1};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(box[i], expected[i], 1) << what << ", edge " << i;
    }
}

TEST(FormPlacement, OneFormOnTwoPagesOfDifferentSizeAndResolution)
{
    TImageDoc doc;
    RecordCard(*doc.Device, 288, 192, 96, ctMetafile);
    StartLetterPage(*doc.Device, 72);
    doc.Device->DrawXObject("Card", 300, 600, 216, 144, 0);
    doc.Device->EndPage();
    doc.Device->StartPage(3508, 2480, 300, 300, 0);            // A4 landscape at 300 dpi
    doc.Device->DrawXObject("CARD", 421, 100, 400, 300, 0);
    const std::string path = doc.Finish("twopages.pdf");
    const std::string bytes = doc.Bytes();
    EXPECT_EQ(CountOf(bytes, "/Subtype/Form"), 1u);
    EXPECT_EQ(CountOf(bytes, "cm /Card Do Q\n"), 2u);
    ExpectPlaced(Render(path, 1), 300, 600, 216, 144, "letter page");
    const TImage second = Render(path, 2);
    EXPECT_EQ(second.Width, Px(842));
    ExpectPlaced(second, 421, 100, 400, 300, "A4 page");
}

TEST(FormPlacement, OneFormTwiceOnOnePageAtDifferentSizes)
{
    TImageDoc doc;
    RecordCard(*doc.Device, 900, 600, 300, ctDirect);
    doc.StartPage();
    doc.Device->DrawXObject("Card", 50, 50, 100, 50, 0);
    doc.Device->DrawXObject("Card", 200, 300, 350, 400, 0);
    const std::string path = doc.Finish("twice.pdf");
    const TImage image = Render(path, 1);
    ExpectPlaced(image, 50, 50, 100, 50, "small");
    ExpectPlaced(image, 200, 300, 350, 400, "large");
}

TEST(FormPlacement, MetafilePageMappingDoesNotMoveTheForm)
{
    // A page made by a metafile in MM_LOMETRIC with a world transform: the placement
    // undoes whatever the drawing left in force.
    TImageDoc doc;
    RecordCard(*doc.Device, 288, 192, 96, ctMetafile);
    doc.StartPage();
    TOruEmfBuilder b;
    b.Header(TOruEmfRect{0, 0, 816, 1056});
    b.SetMapMode(2).SetWorldTransform(0.5f, 0, 0, 0.5f, 40, -30);
    b.CreateBrush(1, 0, kGreen).SelectObject(1).BitBlt(2000, -2500, 50, -50, kPatCopy);
    const std::string emf = b.Eof().Bytes();
    doc.Device->PlayMetafile(reinterpret_cast<const uint8_t*>(emf.data()), emf.size(), 0, 0, 0, 0, false, 0, 0);
    doc.Device->SaveDC();
    doc.Device->DrawXObject("Card", 100, 200, 300, 150, 0);
    const std::string path = doc.Finish("mapped.pdf");
    ExpectPlaced(Render(path, 1), 100, 200, 300, 150, "after a mapped metafile");
}

TEST(FormPlacement, FormsInsideFormsAndWhatPlacesNothing)
{
    TImageDoc doc;
    doc.Device->EndForm();                                      // none open: nothing happens
    RecordCard(*doc.Device, 300, 200, 100, ctDirect);
    // The frame form holds the card in its right half, and tries to place itself and a name
    // nobody has: neither writes anything.
    doc.Device->BeginForm("Frame", 400, 200, 72, 72, 0);
    doc.Device->DrawXObject("Card", 200, 0, 200, 200, 0);
    doc.Device->DrawXObject("Frame", 0, 0, 400, 200, 0);
    doc.Device->DrawXObject("Nobody", 0, 0, 400, 200, 0);
    doc.Device->EndForm();
    doc.StartPage();
    doc.Device->DrawXObject("Nobody", 0, 0, 100, 100, 0);
    doc.Device->DrawXObject("Frame", 100, 100, 200, 100, 0);
    const std::string path = doc.Finish("nested.pdf");
    const std::string bytes = doc.Bytes();
    EXPECT_EQ(bytes.find("Nobody"), std::string::npos);
    EXPECT_EQ(CountOf(bytes, "/Frame Do"), 1u);
    const TImage image = Render(path, 1);
    ExpectPlaced(image, 200, 100, 100, 100, "the card inside the frame");
    EXPECT_EQ(image.At(Px(150), Px(150)), Rgb(255, 255, 255)) << "the frame's empty left half";
}

TEST(FormPlacement, BeginningASecondFormClosesTheFirstAndPagesGetTheirGeometryBack)
{
    struct TLetterAt96 : TImageDoc
    {
        TLetterAt96()
        {
            Device->EndDoc();
            Device->BeginDoc(816, 1056, 96, 0);                 // letter at 96 dpi
        }
    } doc;
    doc.Device->BeginForm("First", 300, 200, 100, 100, 0);
    doc.Device->FillRectColor(0, 0, 300, 200, kBlue);
    doc.Device->FillRectColor(0, 0, 30, 20, kRed);
    doc.Device->BeginForm("Second", 20, 20, 300, 300, 0);       // writes "First"
    EXPECT_TRUE(doc.Device->FOpenForm != nullptr);
    EXPECT_NE(doc.Bytes().find("/BBox [ 0 0 216 144]"), std::string::npos) << "First is written";
    EXPECT_EQ(doc.Bytes().find("/BBox [ 0 0 5 5]"), std::string::npos) << "Second is still open";
    // A page with no resolution of its own takes the document's, not the form's.
    doc.Device->StartPage(816, 1056, 0, 0, 0);                  // also ends "Second"
    EXPECT_EQ(doc.Device->FXRes, 96);
    EXPECT_EQ(doc.Device->FPageHeight, 792);
    doc.Device->DrawXObject("first", 72, 72, 0, 0, 0);
    doc.Device->EndPage();
    doc.Device->BeginForm("Third", 96, 96, 0, 0, 0);            // the device's 96 dpi
    doc.Device->EndForm();
    doc.Device->StartPage(0, 0, 0, 0, 0);                       // the last page's size
    EXPECT_EQ(doc.Device->FPageWidth, 612);
    const std::string path = doc.Finish("geometry.pdf");
    const std::string bytes = doc.Bytes();
    EXPECT_NE(bytes.find("/BBox [ 0 0 5 5]"), std::string::npos);
    EXPECT_NE(bytes.find("/Matrix [1.333 0 0 1.333 0 0]\n/BBox [ 0 0 72 72]"), std::string::npos);
    EXPECT_EQ(CountOf(bytes, "/MediaBox"), 1u) << "both pages have the document's size";
    EXPECT_NE(bytes.find("/MediaBox [0 0 612 792]"), std::string::npos);
    ExpectPlaced(Render(path, 1), 72, 72, 216, 144, "first form");
}

TEST(FormPlacement, HostNamesAreWrittenAsPdfNames)
{
    TImageDoc doc;
    RecordCard(*doc.Device, 300, 200, 100, ctDirect, "Logo (v2)/A #1");
    doc.StartPage();
    doc.Device->DrawXObject("logo (V2)/a #1", 100, 100, 0, 0, 0);
    const std::string path = doc.Finish("names.pdf");
    EXPECT_NE(doc.Bytes().find(" cm /Logo#20#28v2#29#2FA#20#231 Do Q\n"), std::string::npos);
    ExpectPlaced(Render(path, 1), 100, 100, 216, 144, "escaped name");
}

TEST(FormPlacement, ImportedStyleFormsAndLinkedXObjects)
{
    // A form made the way page import makes it: content in points with its own box and
    // resources, the current scaling undone, and a linked form placed with it.
    TImageDoc doc;
    doc.Device->BeginForm("Mark", 200, 100, 72, 72, 0);
    doc.Device->FillRectColor(0, 0, 100, 50, kRed);
    doc.Device->EndForm();
    auto& page = static_cast<TOruPDFForm&>(
        doc.Device->CreateForm("inpage1", 200, "[0 0 200 100]", "<< >>", 0, 72, 72, 100));
    page.AppendText("0 0 1 rg 0 0 200 100 re f\n");
    page.FLinkedXObject = "mark";
    doc.Device->StartPage(2550, 3300, 300, 300, 0);
    doc.Device->FillRectColor(0, 0, 10, 10, kGreen);            // the 300 dpi drawing matrix in force
    doc.Device->DrawXObject("INPAGE1", 100, 100, 400, 200, 0);
    const std::string path = doc.Finish("linked.pdf");
    const std::string bytes = doc.Bytes();
    EXPECT_NE(bytes.find("/inpage1 Do Q\n q "), std::string::npos);
    EXPECT_NE(bytes.find("/Mark Do Q\n"), std::string::npos);
    const TImage image = Render(path, 1);
    EXPECT_EQ(image.At(Px(102), Px(102)), Rgb(255, 0, 0)) << "the linked form's quarter";
    EXPECT_EQ(image.At(Px(298), Px(198)), Rgb(255, 0, 0));
    EXPECT_EQ(image.At(Px(302), Px(202)), Rgb(0, 0, 255)) << "the imported page";
    EXPECT_EQ(image.At(Px(498), Px(298)), Rgb(0, 0, 255));
    EXPECT_EQ(image.At(Px(503), Px(303)), Rgb(255, 255, 255));
}

TEST(FormPlacement, ThroughTheActions)
{
    TOruEngineHandle* h = ORUPDF_Initialize(0, 0, 0, 2, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    const std::string path = TestTempPath("formactions.pdf");
    TOruPageRecord page{};
    page.PageWidth = 2550;
    page.PageHeight = 3300;
    page.XRes = page.YRes = 300;
    page.TextColorOverride = 0x1FFFFFFF;
    ASSERT_TRUE(ORUPDF_InitializePage(h, 0, &page));
    ASSERT_EQ(ORUPDF_Action(h, ORUPDF_BEGINDOC, 0, const_cast<char*>(path.c_str())), 0);

    // The form is recorded in the handle's 300 dpi units from a metafile.
    TOruActionParams form{};
    std::strcpy(form.Name, "Card");
    form.Width = 900;
    form.Height = 600;
    ASSERT_EQ(ORUPDF_Action(h, ORUPDF_BEGINFORM, 0, &form), 0);
    const std::string emf = CardMetafile(false);
    const uint32_t metafile = ORUPDF_SetEnhMetaFileBits(static_cast<uint32_t>(emf.size()),
                                                        reinterpret_cast<const uint8_t*>(emf.data()));
    TOruActionParams play{};
    play.Width = 900;
    play.Height = 600;
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_METAFILE, static_cast<int32_t>(metafile), &play), 0);
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_ENDFORM, 0, nullptr), 0);
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_ENDFORM, 0, nullptr), 0) << "nothing open: nothing happens";

    ASSERT_EQ(ORUPDF_Action(h, ORUPDF_STARTPAGE, 0, nullptr), 0);
    TOruActionParams place{};
    std::strcpy(place.Name, "card");
    place.X = 300;                                              // 72, 144, 288 x 144 points
    place.Y = 600;
    place.Width = 1200;
    place.Height = 600;
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_DRAWFORM, 0, &place), 0);
    std::strcpy(place.Name, "missing");
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_DRAWFORM, 0, &place), 0);
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_ENDPAGE, 0, nullptr), 0);
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_ENDDOC, 0, nullptr), 0);
    ORUPDF_DeleteEnhMetaFile(metafile);
    ORUPDF_Finalize(h);

    std::string report;
    EXPECT_TRUE(QpdfCheckPasses(path, &report)) << report;
    EXPECT_EQ(ReadFileBytes(path).find("missing"), std::string::npos);
    ExpectPlaced(Render(path, 1), 72, 144, 288, 144, "through the actions");
}
