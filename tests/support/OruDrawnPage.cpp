// Metafile pages through the C interface, and the readers that check them.
#include "support/OruDrawnPage.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "Quov200A.h"
#include "support/OruContentPaths.h"
#include "support/OruTestFiles.h"

namespace
{
// The content stream of a one-page document written without compression: the first stream
// whose dictionary holds no more than its length (images and shadings state their kind).
std::string PageContent(const std::string& pdf)
{
    for (size_t length = pdf.find("/Length"); length != std::string::npos; length = pdf.find("/Length", length + 1))
    {
        const size_t at = pdf.find("stream", length);
        const size_t end = pdf.find("endstream", at);
        // When no "stream" follows, the search for "endstream" starts at npos and fails as well,
        // so one test covers both.
        if (at == std::string::npos || end == std::string::npos)
            return std::string();
        // The slice runs from the object's start to its /Length, so a key written after /Length
        // does not count here.
        const size_t object = pdf.rfind(" obj", length);
        const std::string dictionary = pdf.substr(object, length - object);
        if (dictionary.find("/Type") != std::string::npos || dictionary.find("/ShadingType") != std::string::npos)
            continue;
        // Six is the length of "stream"; the line end after the keyword is not part of the data.
        size_t from = at + 6;
        while (from < end && (pdf[from] == '\r' || pdf[from] == '\n'))
            ++from;
        return pdf.substr(from, end - from);
    }
    return std::string();
}

// userData is the Messages string that DrawnPage hands to ORUPDF_Initialize; other kinds, and
// calls without data, are dropped.
void ORUPDF_CALL KeepMessage(void* userData, int32_t kind, int32_t, void* data)
{
    if (kind == 1 && data)
        *static_cast<std::string*>(userData) += std::string(static_cast<const char*>(data)) + "\n";
}
}

TOruDrawnPage DrawnPage(const std::string& emf, int32_t drawOptions)
{
    TOruDrawnPage page;
    const uint32_t metafile =
        ORUPDF_SetEnhMetaFileBits(static_cast<uint32_t>(emf.size()), reinterpret_cast<const uint8_t*>(emf.data()));
    // The expectations do not stop the function, so a failed step still reaches the cleanup and
    // returns a page.
    EXPECT_NE(metafile, 0u);
    TOruEngineHandle* h = ORUPDF_Initialize(0, 0, 0, 2, KeepMessage, &page.Messages);
    ORUPDF_SetIProp(h, 26, drawOptions);
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_BEGINDOC, 0, nullptr), 0);
    EXPECT_EQ(ORUPDF_Action(h, 4544, static_cast<int32_t>(metafile), nullptr), 0);
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_ENDDOC, 0, nullptr), 0);
    // The first call, without a buffer, asks for the size; the second fills the string. A negative
    // result gives an empty string.
    const int32_t size = ORUPDF_Action(h, ORUPDF_COPYOUTPUT, 0, nullptr);
    std::string pdf(static_cast<size_t>(size > 0 ? size : 0), '\0');
    ORUPDF_Action(h, ORUPDF_COPYOUTPUT, size, pdf.data());
    ORUPDF_Finalize(h);
    ORUPDF_DeleteEnhMetaFile(metafile);
    page.Path = CheckedFile(pdf, "drawn.pdf");
    page.Content = PageContent(pdf);
    const size_t box = pdf.find("/MediaBox [0 0 ");
    // Without this exact text the page size stays 0 by 0.
    if (box != std::string::npos)
        std::sscanf(pdf.c_str() + box, "/MediaBox [0 0 %d %d", &page.Width, &page.Height);
    return page;
}

std::string TOruDrawnPage::ReaderWarnings() const
{
    // This mupdf build always notes that it has no colour management; nothing else may appear.
    const TCommandResult mu = RunCommand("mutool draw -q -r 18 -F png -o /dev/null " + ShellQuoted(Path) +
                                         " 2>&1 | grep -v 'ICC support is not available'");
    // Ghostscript's exit code counts too. The mupdf command ends in grep, whose status tells
    // whether lines were left and not whether drawing worked, so its output alone is judged.
    const TCommandResult gs = RunCommand("gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=nullpage " + ShellQuoted(Path));
    std::string warnings;
    if (!mu.Output.empty())
        warnings += "mupdf: " + mu.Output;
    if (!gs.Output.empty() || gs.ExitCode != 0)
        warnings += "ghostscript: " + gs.Output;
    const std::string paths = BrokenPaths(Path);
    if (!paths.empty())
        warnings += "qpdf's content parser: " + paths;
    return warnings;
}

std::string TOruDrawnPage::Pixel(int x, int y) const
{
    // The page is rendered once and kept for later calls, so Path has to be final before the first
    // one. At 72 dpi one pixel is one point.
    if (FRaster.Empty())
        FRaster = RenderPage(Path, 1, 72);
    const std::string rgb = FRaster.At(x, y);
    if (rgb.size() != 3)
        return "outside";
    char text[8];
    // Without the casts a negative char would widen to eight digits: 0xFF would print as FFFFFFFF
    // instead of FF.
    std::snprintf(text, sizeof text, "%02X%02X%02X", static_cast<unsigned char>(rgb[0]),
                  static_cast<unsigned char>(rgb[1]), static_cast<unsigned char>(rgb[2]));
    return text;
}

std::string TOruDrawnPage::Pattern(int y, std::initializer_list<int> xs) const
{
    std::string out;
    for (const int x : xs)
    {
        const std::string p = Pixel(x, y);
        // The match is exact, so an antialiased edge such as "010101" gives '?'.
        out += p == "000000" ? 'X' : (p == "FFFFFF" ? 'o' : '?');
    }
    return out;
}
