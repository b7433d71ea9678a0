// Pages made at test time by the engine, cairo and ghostscript, drawn through the C API and
// held against poppler's and mupdf's renders, pdftotext's words and their boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "Quov200A.h"
#include "render/QuovPageResources.h"
#include "render/RenderTestSupport.h"
#include "support/OruEmfBuilder.h"
#include "support/OruPdfWords.h"
#include "support/OruPixmaps.h"
#include "support/OruTestFiles.h"
#include "support/OruTestPdf.h"

namespace
{
// A page of line art only: a hollow rectangle, an ellipse, a rounded box, lines and a polyline.
std::string LineArtMetafile()
{
    TOruEmfBuilder emf;
    // In EMF the high bit marks a stock object, and number 5 is the null brush, so the shapes are
    // outlined and not filled.
    emf.Header({0, 0, 600, 780}).CreatePen(1, 0, 1, 0).SelectObject(1).SelectObject(0x80000005);
    emf.Rectangle(40, 40, 300, 200).Ellipse(320, 40, 560, 200).RoundRect(40, 240, 300, 400, 40, 40);
    // The start moves right while the end moves left: the first line runs from 320 to 560, the
    // last from 540 to 340, so the lines cross one another.
    for (int i = 0; i < 12; ++i)
        emf.MoveTo(320 + 20 * i, 240).LineTo(560 - 20 * i, 400);
    emf.Poly(TOruEmfBuilder::EMR_POLYLINE16, {{40, 440}, {200, 700}, {360, 440}, {560, 700}});
    // Metafile colours keep red in the low byte, so this line is red. Its grey value in OurInk is
    // 255 * 30 / 100 = 76, below 128, and it counts as ink.
    emf.CreatePen(2, 0, 4, 0x0000FF).SelectObject(2).MoveTo(40, 740).LineTo(560, 740);
    return emf.Eof().Bytes();
}

// Twenty words for ten lines of four, so each word is on the page twice and WordRecall has repeats
// to count.
const char* const kWords[] = {"Quarterly", "results", "improved", "across", "every", "region", "while",
                              "costs", "stayed", "flat", "Shipping", "times", "fell", "sharply",
                              "Customers", "rated", "support", "higher", "than", "before"};

// A page of text: lines of words in Arial and Times New Roman at two sizes.
std::string TextMetafile()
{
    TOruEmfBuilder emf;
    emf.Header({0, 0, 600, 780}).CreateFont(1, -24, u"Arial").CreateFont(2, -16, u"Times New Roman");
    for (int line = 0; line < 10; ++line)
    {
        std::u16string text;
        for (int w = 0; w < 4; ++w)
        {
            const std::string word = kWords[(line * 4 + w) % 20];
            // The words are ASCII, so widening them char by char gives valid UTF-16.
            text += (w ? u" " : u"") + std::u16string(word.begin(), word.end());
        }
        emf.SelectObject(line % 2 ? 2 : 1).ExtTextOutW(40, 40 + 60 * line, text, false);
    }
    return emf.Eof().Bytes();
}

// Writes a one-metafile PDF through the C API and returns its path. The metafile handle is deleted
// only after the document has ended, and the file is checked after the engine is finalized. The
// checks are EXPECT because gtest's ASSERT macros need a function that returns void.
std::string EnginePdf(const std::string& emf, const std::string& name)
{
    TOruEngineHandle* handle = ORUPDF_Initialize(0, 0, 0, 2, nullptr, nullptr);
    const std::string path = TestTempPath(name + ".pdf");
    EXPECT_EQ(ORUPDF_Action(handle, ORUPDF_BEGINDOC, 0, const_cast<char*>(path.c_str())), 0);
    const uint32_t metafile =
        ORUPDF_SetEnhMetaFileBits(static_cast<uint32_t>(emf.size()), reinterpret_cast<const uint8_t*>(emf.data()));
    EXPECT_EQ(ORUPDF_Action(handle, ORUPDF_METAFILE, static_cast<int32_t>(metafile), nullptr), 0);
    EXPECT_EQ(ORUPDF_Action(handle, ORUPDF_ENDDOC, 0, nullptr), 0);
    ORUPDF_DeleteEnhMetaFile(metafile);
    ORUPDF_Finalize(handle);
    EXPECT_TRUE(QpdfCheckPasses(path));
    return path;
}

// The same page written again by cairo (through poppler's cairo back end) and by ghostscript.
std::string ProducerPdf(const std::string& engine, const std::string& producer)
{
    const std::string path = TestTempPath(producer + ".pdf");
    // Any producer other than "cairo" is taken to mean ghostscript.
    const std::string command =
        producer == "cairo" ? "pdftocairo -pdf " + ShellQuoted(engine) + " " + ShellQuoted(path)
                            : "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile=" + ShellQuoted(path) +
                                  " " + ShellQuoted(engine);
    EXPECT_EQ(RunCommand(command + " 2>&1").ExitCode, 0) << command;
    return path;
}

// A black and white picture stored row by row, Width * Height entries. At() answers false outside
// the picture, so InkNear can probe around edge pixels and compare pictures of different sizes
// without bounds checks of its own.
struct TInk
{
    int Width = 0, Height = 0;
    std::vector<bool> Ink;
    bool At(int x, int y) const { return x >= 0 && y >= 0 && x < Width && y < Height && Ink[y * Width + x]; }
    size_t Count() const { return static_cast<size_t>(std::count(Ink.begin(), Ink.end(), true)); }
};

// Turns a grey picture into ink with the threshold OurInk uses, 128. Pixels without a sample stay
// blank.
TInk InkOf(const TOruPixmap& grey)
{
    TInk ink{grey.Width, grey.Height, std::vector<bool>(static_cast<size_t>(grey.Width) * grey.Height)};
    // The cast to unsigned matters for light samples: as a signed char, 200 would be -56 and pass
    // for ink.
    for (size_t i = 0; i < ink.Ink.size() && i < grey.Samples.size(); ++i)
        ink.Ink[i] = static_cast<uint8_t>(grey.Samples[i]) < 128;
    return ink;
}

// Page 1 drawn through the C API at 72 dpi: the file handle, a canvas, ORUPDF_ProcessPDF.
TInk OurInk(const std::string& pdf, std::string* text = nullptr)
{
    // The file stays open until the page has been processed, because the page record refers to it.
    const uint32_t file = ORUPDF_OpenPDFFile(pdf.c_str(), nullptr);
    EXPECT_NE(file, 0u);
    TOruImportRecord page{};
    EXPECT_EQ(ORUPDF_GetPDFPage(file, 1, &page), 1);
    // At 72 dpi one point is one pixel. A partial point gets a whole pixel, so 595.28 becomes 596,
    // while the 0.01 absorbs rounding noise and keeps 612.005 at 612.
    const int w = static_cast<int>(std::ceil(page.PageWidth - 0.01));
    const int h = static_cast<int>(std::ceil(page.PageHeight - 0.01));
    const uint32_t canvas = ORUPDF_CreateCanvas(w, h);
    std::vector<char> buffer(65536);
    EXPECT_GE(ORUPDF_ProcessPDF(&page, buffer.data(), static_cast<int32_t>(buffer.size()), canvas, 72), 0);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    // The call reports the number of pixels copied, so anything but w * h means an incomplete
    // picture.
    EXPECT_EQ(ORUPDF_GetCanvasPixels(canvas, pixels.data(), w * h), w * h);
    // The PNG beside the PDF is for looking at after a failure; nothing here reads it back.
    ORUPDF_SaveCanvasPNG(canvas, (pdf + ".png").c_str());
    ORUPDF_DeleteCanvas(canvas);
    ORUPDF_ClosePDFFile(file);
    TInk ink{w, h, std::vector<bool>(pixels.size())};
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        const uint32_t p = pixels[i];
        // Luminance with weights that add up to 100; the top byte is ignored. Pure red gives 76
        // and is ink, pure green gives 150 and is not.
        ink.Ink[i] = ((p >> 16 & 0xFF) * 30 + (p >> 8 & 0xFF) * 59 + (p & 0xFF) * 11) / 100 < 128;
    }
    if (text)
        *text = buffer.data();
    return ink;
}

TInk ReferenceInk(const std::string& pdf, const std::string& reader)
{
    // pdftoppm adds the extension itself, so the command below cuts the four characters of ".pgm"
    // off again, while mutool is given the full name. Both readers run without anti-aliasing, as
    // grey edge pixels would make the ink depend on the threshold.
    const std::string out = TestTempPath(reader) + ".pgm";
    const std::string command =
        reader == "poppler"
            ? "pdftoppm -r 72 -gray -aa no -aaVector no -f 1 -l 1 -singlefile " + ShellQuoted(pdf) + " " +
                  ShellQuoted(out.substr(0, out.size() - 4))
            : "mutool draw -q -r 72 -A 0 -c gray -o " + ShellQuoted(out) + " " + ShellQuoted(pdf) + " 1";
    EXPECT_EQ(RunCommand(command + " 2>&1").ExitCode, 0) << command;
    return InkOf(ReadPnm(out));
}

// Share of a's ink pixels with ink of b within one pixel.
double InkNear(const TInk& a, const TInk& b)
{
    // The measure is one-sided: ink that only b has does not lower it. Callers that must also
    // notice missing parts call it a second time with the pictures swapped.
    size_t near = 0, total = 0;
    for (int y = 0; y < a.Height; ++y)
        for (int x = 0; x < a.Width; ++x)
        {
            if (!a.At(x, y))
                continue;
            ++total;
            bool found = false;
            // Looks at the 3 by 3 pixels around the point and stops at the first hit, which
            // forgives the one-pixel differences between rasterizers.
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx)
                    found = b.At(x + dx, y + dy);
            near += found ? 1 : 0;
        }
    // A picture without ink scores 0, so a blank render fails the thresholds instead of passing
    // for lack of pixels.
    return total ? static_cast<double>(near) / total : 0;
}

// Splits at any white space, so line breaks in pdftotext's output and blanks in the collected text
// count the same.
std::vector<std::string> WordsOf(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Share of pdftotext's words (with repeats) that the collected text holds as words.
double WordRecall(const std::string& pdf, const std::string& collected)
{
    const std::vector<std::string> reference =
        WordsOf(RunCommand("pdftotext -raw -f 1 -l 1 " + ShellQuoted(pdf) + " -").Output);
    // A multiset, so order does not matter but the number of copies does.
    std::multiset<std::string> ours;
    for (const std::string& w : WordsOf(collected))
        ours.insert(w);
    size_t found = 0;
    for (const std::string& w : reference)
    {
        const auto it = ours.find(w);
        if (it != ours.end())
        {
            // Erasing by iterator removes a single copy; erasing by value would remove them all.
            // If the reference has a word twice and the collected text has it once, only one of
            // the two is found.
            ours.erase(it);
            ++found;
        }
    }
    return reference.empty() ? 0 : static_cast<double>(found) / reference.size();
}

// "engine" stands for the engine's own file, which the tests use directly; the other names go to
// ProducerPdf.
const char* const kProducers[] = {"engine", "cairo", "ghostscript"};
}

TEST(RenderedPages, LineArtMatchesPopplerAndMupdf)
{
    const std::string engine = EnginePdf(LineArtMetafile(), "lineart");
    for (const char* producer : kProducers)
    {
        SCOPED_TRACE(producer);
        const std::string pdf = std::string(producer) == "engine" ? engine : ProducerPdf(engine, producer);
        const TInk ours = OurInk(pdf);
        // A nearly blank page stops the test here, before any reader is run.
        ASSERT_GT(ours.Count(), 2000u);
        for (const char* reader : {"poppler", "mupdf"})
        {
            SCOPED_TRACE(reader);
            const TInk reference = ReferenceInk(pdf, reader);
            EXPECT_GE(InkNear(ours, reference), 0.95);
            EXPECT_GE(InkNear(reference, ours), 0.90);   // and nothing of the drawing is missing
        }
    }
}

TEST(RenderedPages, TextIsCollectedAndPlacedAsPdftotextSeesIt)
{
    const std::string engine = EnginePdf(TextMetafile(), "text");
    for (const char* producer : kProducers)
    {
        SCOPED_TRACE(producer);
        const std::string pdf = std::string(producer) == "engine" ? engine : ProducerPdf(engine, producer);
        std::string drawnText;
        // The text buffer is filled during drawing too; the collection without a canvas is a
        // separate run below.
        const TInk ours = OurInk(pdf, &drawnText);
        EXPECT_GE(InkNear(ours, ReferenceInk(pdf, "poppler")), 0.90);

        // Collected without a canvas, as quovpdf --text does.
        const uint32_t file = ORUPDF_OpenPDFFile(pdf.c_str(), nullptr);
        TOruImportRecord page{};
        ASSERT_EQ(ORUPDF_GetPDFPage(file, 1, &page), 1);
        std::vector<char> buffer(65536);
        // Canvas 0 means text only. The result must be above 0 here, whereas OurInk also accepts
        // 0.
        ASSERT_GT(ORUPDF_ProcessPDF(&page, buffer.data(), static_cast<int32_t>(buffer.size()), 0, 72), 0);
        ORUPDF_ClosePDFFile(file);
        EXPECT_GE(WordRecall(pdf, buffer.data()), 0.95) << buffer.data();

        // Each word's first glyph lies at the left edge of pdftotext's box, on a baseline inside it.
        const std::unique_ptr<TOruPdfSource> source = TOruPdfSource::OpenFile(pdf);
        TQuovPageResources resources(source->Resources(0));
        // The MediaBox height lets the interpreter turn PDF's upward y into the downward y that
        // pdftotext's boxes use. Pages count from 0 here and from 1 in the C API.
        const TDrawnContent drawn = DrawContent(source->PageContent(0), 72, &resources, source->MediaBox(0).Height());
        const std::vector<TPdfWord> words = PdfWords(pdf);
        // With no words the final check would compare 0 with 0 and pass, so a minimum is required
        // first; the page is written with 40.
        ASSERT_GE(words.size(), 30u);
        size_t placed = 0;
        for (const TPdfWord& word : words)
        {
            char first[8];
            // The canvas logs glyphs as in " A@0,100", so a word starting with Q is looked up as "
            // Q@", and the coordinates begin three characters after the match.
            std::snprintf(first, sizeof first, " %c@", word.Text[0]);
            for (const std::string& call : drawn.Calls)
                for (size_t at = call.find(first); at != std::string::npos; at = call.find(first, at + 1))
                {
                    double x = 0, y = 0;
                    // The glyph's x must lie within 1.5 points of the box's left edge. Its y is
                    // the baseline and grows downward, so it has to be below the top of the box
                    // and at most half a point under the bottom.
                    if (std::sscanf(call.c_str() + at + 3, "%lf,%lf", &x, &y) == 2 &&
                        std::fabs(x - word.xMin) < 1.5 && y > word.yMin && y <= word.yMax + 0.5)
                    {
                        ++placed;
                        // Leaves both loops at once, so a word counts at most once however many
                        // glyphs match it.
                        goto next;
                    }
                }
        next:;
        }
        // Integer arithmetic: of 40 words, 38 must be placed.
        EXPECT_GE(placed, words.size() * 95 / 100);
    }
}

TEST(RenderedPages, FormXObjectsDrawAsReadersDrawThem)
{
    // A form drawn twice through its matrix, clipped to its box, with a form inside it.
    TOruTestPdf pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R "
                  "/Resources << /XObject << /Fm1 5 0 R >> >> >>");
    // The form's box is 120 points wide after its own matrix. The first use covers 20 to 140 both
    // ways. The second is turned by 90 degrees, x' = 280 - y and y' = 150 + x, and covers 160 to
    // 280 by 150 to 270, so the two do not overlap.
    pdf.Stream(4, "", "q 1 0 0 1 20 20 cm /Fm1 Do Q q 0 1 -1 0 280 150 cm /Fm1 Do Q");
    // The line to 150,90 leaves the box at x = 100, so a missing clip shows up as extra ink. Fm2
    // is named only in this form's resources, not in the page's.
    pdf.Stream(5, "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Matrix [1.2 0 0 1.2 0 0] "
                  "/Resources << /XObject << /Fm2 6 0 R >> >>",
               "2 w 10 10 m 150 90 l S 0 0 100 100 re S /Fm2 Do");
    // Without a Matrix the identity applies. The line to 60,60 again runs past the box, here at
    // 50.
    pdf.Stream(6, "/Type /XObject /Subtype /Form /BBox [0 0 50 50]", "20 20 m 20 20 30 0 0 30 c h S 0 0 m 60 60 l S");
    pdf.Trailer("/Root 1 0 R");
    const std::string path = CheckedFile(pdf.Bytes(), "forms.pdf");
    const TInk ours = OurInk(path);
    ASSERT_GT(ours.Count(), 500u);
    for (const char* reader : {"poppler", "mupdf"})
    {
        SCOPED_TRACE(reader);
        const TInk reference = ReferenceInk(path, reader);
        EXPECT_GE(InkNear(ours, reference), 0.95);
        EXPECT_GE(InkNear(reference, ours), 0.90);
    }
}

namespace
{
// Collects what the engine's callback sees. Each page handed over is read twice, with and without
// its file handle, and the handle is kept so that the test can try it after the page is gone.
struct TReadOnlyHost
{
    std::vector<std::string> Texts;
    std::vector<std::string> TextsWithoutFonts;
    uint32_t Handle = 0;

    static void ORUPDF_CALL Callback(void* self, int32_t kind, int32_t, void* data)
    {
        // Only kind 3 is handled; its data is read as a page record.
        if (kind != 3)
            return;
        auto& host = *static_cast<TReadOnlyHost*>(self);
        const auto* record = static_cast<const TOruImportRecord*>(data);
        host.Handle = record->File;
        std::vector<char> buffer(65536);
        ORUPDF_ProcessPDF(record, buffer.data(), static_cast<int32_t>(buffer.size()), 0, 72);
        host.Texts.emplace_back(buffer.data());
        // The record is const, so a copy gets the cleared handle. All other fields stay equal,
        // which leaves the handle as the only cause of a difference between the two texts.
        TOruImportRecord withoutFonts = *record;
        withoutFonts.File = 0;
        ORUPDF_ProcessPDF(&withoutFonts, buffer.data(), static_cast<int32_t>(buffer.size()), 0, 72);
        host.TextsWithoutFonts.emplace_back(buffer.data());
    }
};
}

TEST(RenderedPages, PagesHandedOverInReadOnlyModeReadThroughTheirFonts)
{
    // Greek and Cyrillic beside Latin: the engine writes a composite font with two-byte codes
    // that only its ToUnicode map explains.
    TOruEmfBuilder emf;
    emf.Header({0, 0, 600, 300}).CreateFont(1, -24, u"Arial").SelectObject(1);
    emf.ExtTextOutW(40, 40, u"Alpha \u0391\u03BB\u03C6\u03B1 \u0410\u043B\u044C\u0444\u0430 omega", false);
    emf.ExtTextOutW(40, 100, u"\u03A9\u03BC\u03AD\u03B3\u03B1 \u0413\u0430\u043C\u043C\u0430 gamma", false);
    const std::string pdf = EnginePdf(emf.Eof().Bytes(), "readonly-text");
    TReadOnlyHost host;
    // The engine passes &host back as self, so host has to outlive the engine handle.
    TOruEngineHandle* h = ORUPDF_Initialize(0, 0, 0, 2, &TReadOnlyHost::Callback, &host);
    ORUPDF_SetSProp(h, ORUPDF_SPROP_MERGEFILE, pdf.c_str());
    ORUPDF_SetIProp(h, ORUPDF_IPROP_MERGEMODE, 2);
    ORUPDF_SetIProp(h, ORUPDF_IPROP_READONLY, 1);
    ASSERT_EQ(ORUPDF_Action(h, ORUPDF_BEGINDOC, 0, const_cast<char*>("")), 0);
    ORUPDF_Finalize(h);
    // One page must give exactly one callback. The test stops otherwise, as the lines below index
    // the first entry.
    ASSERT_EQ(host.Texts.size(), 1u);
    // The page has seven words, so 0.95 demands all of them: six would give 0.86.
    EXPECT_GE(WordRecall(pdf, host.Texts[0]), 0.95) << host.Texts[0];
    // Even if the three Latin words came through without the fonts, recall would be 3 / 7 = 0.43,
    // still under the limit.
    EXPECT_LT(WordRecall(pdf, host.TextsWithoutFonts[0]), 0.5) << host.TextsWithoutFonts[0];
    // The page's handle lives only while the host holds the page.
    TOruImportRecord stale{};
    stale.File = host.Handle;
    stale.Content = "(x) Tj";
    stale.Size = 6;
    char buffer[16];
    EXPECT_EQ(ORUPDF_ProcessPDF(&stale, buffer, sizeof buffer, 0, 72), 2);
    // A zero handle would make the stale call above meaningless, since zero is simply a record
    // without a file.
    EXPECT_NE(host.Handle, 0u);
}
