// Pixels of rendered pages and extracted images, read from PPM and PGM files.
#include "support/OruPixmaps.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "support/OruTestFiles.h"

// Turns PDF pages and embedded images into raw samples that can be measured. The render and
// extraction functions run an external tool that writes a PNM file, read it back through ReadPnm
// and ParsePnm, and give a default pixmap when the tool or the parsing fails. Samples lie row by
// row from the top, Channels bytes to a pixel, and At and the box form of MeanInk index by that
// layout.
std::string TOruPixmap::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= Width || y >= Height)
        return std::string();
    const size_t n = static_cast<size_t>(Channels);
    // With Width 10 and 3 channels, pixel (2, 1) starts at byte 3 * (1 * 10 + 2) = 36.
    return Samples.substr(n * (static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)), n);
}

double TOruPixmap::MeanInk() const
{
    if (Samples.empty())
        return 0;
    double ink = 0;
    // Where char is signed, a white 0xFF would read as -1 without the cast and count as 256
    // instead of 0.
    for (const char c : Samples)
        ink += 255 - static_cast<unsigned char>(c);
    return ink / (255.0 * static_cast<double>(Samples.size()));
}

double TOruPixmap::MeanInk(int x0, int y0, int x1, int y1) const
{
    // The box excludes x1 and y1 and is clipped to the image, so the mean covers existing pixels
    // only.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, Width);
    y1 = std::min(y1, Height);
    if (x0 >= x1 || y0 >= y1 || Channels == 0)
        return 0;
    double ink = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < Channels; ++c)
                ink += 255 - static_cast<unsigned char>(Samples[(static_cast<size_t>(y) * Width + x) * Channels + c]);
    return ink / (255.0 * Channels * (x1 - x0) * (y1 - y0));
}

namespace
{
// Reads one decimal header field, skipping white space and '#' comments; -1 when there is none.
long HeaderNumber(const std::string& bytes, size_t& at)
{
    // A comment may be followed by more white space or another comment, so skipping repeats until
    // neither is next.
    for (;;)
    {
        while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at])))
            ++at;
        if (at < bytes.size() && bytes[at] == '#')
        {
            while (at < bytes.size() && bytes[at] != '\n')
                ++at;
            continue;
        }
        break;
    }
    // Starting at -1 tells a missing number from a written 0.
    long value = -1;
    while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])) && value < 1000000)
        value = (value < 0 ? 0 : value * 10) + (bytes[at++] - '0');
    return value;
}
}

TOruPixmap ParsePnm(const std::string& bytes)
{
    TOruPixmap image;
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6'))
        return image;
    const int channels = bytes[1] == '5' ? 1 : 3;
    size_t at = 2;
    const long width = HeaderNumber(bytes, at);
    const long height = HeaderNumber(bytes, at);
    const long maxValue = HeaderNumber(bytes, at);
    // Only a maximum of 255 is accepted, as the readers take one byte per sample with 255 as
    // white.
    if (width <= 0 || height <= 0 || maxValue != 255 || at >= bytes.size())
        return image;
    ++at;                                   // the single white-space byte before the samples
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels);
    // The check above keeps at within bytes.size(), so this subtraction cannot wrap.
    if (bytes.size() - at < size)
        return image;
    image.Width = static_cast<int>(width);
    image.Height = static_cast<int>(height);
    image.Channels = channels;
    image.Samples = bytes.substr(at, size);
    return image;
}

TOruPixmap ReadPnm(const std::string& path)
{
    return ParsePnm(ReadFileBytes(path));
}

TOruPixmap RenderPage(const std::string& pdf, int page, int dpi, bool grey)
{
    const std::string base = TestTempPath("page");
    const std::string n = std::to_string(page);
    // With -singlefile the page number stays out of the output name, so the path is base plus
    // extension.
    const TCommandResult r = RunCommand("pdftoppm -r " + std::to_string(dpi) + " -f " + n + " -l " + n +
                                        (grey ? " -gray" : "") + " -singlefile " + ShellQuoted(pdf) + " " +
                                        ShellQuoted(base));
    if (r.ExitCode != 0)
        return TOruPixmap();
    return ReadPnm(base + (grey ? ".pgm" : ".ppm"));
}

TOruPixmap RenderPageGrey(const std::string& renderer, const std::string& pdf, int page, int dpi)
{
    if (renderer == "pdftoppm")
        return RenderPage(pdf, page, dpi, true);
    const std::string out = TestTempPath("page.pgm");
    const std::string n = std::to_string(page), r = std::to_string(dpi);
    // Any name other than pdftoppm and mutool selects Ghostscript.
    const std::string command =
        renderer == "mutool"
            ? "mutool draw -q -r " + r + " -c gray -o " + ShellQuoted(out) + " " + ShellQuoted(pdf) + " " + n
            : "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pgmraw -r" + r + " -dFirstPage=" + n + " -dLastPage=" + n +
                  " -o " + ShellQuoted(out) + " " + ShellQuoted(pdf);
    if (RunCommand(command + " 2>&1").ExitCode != 0)
        return TOruPixmap();
    return ReadPnm(out);
}

TOruPixmap ExtractedImage(const std::string& pdf, int index)
{
    const std::string prefix = TestTempPath("img");
    if (RunCommand("pdfimages " + ShellQuoted(pdf) + " " + ShellQuoted(prefix)).ExitCode != 0)
        return TOruPixmap();
    char name[16];
    // Index 4 gives "-004", the numbering pdfimages uses.
    std::snprintf(name, sizeof name, "-%03d", index);
    TOruPixmap image = ReadPnm(prefix + name + ".ppm");
    // pdfimages writes colour as PPM and grey as PGM, so the second name is tried when the first
    // yields nothing.
    return image.Empty() ? ReadPnm(prefix + name + ".pgm") : image;
}
