// A metafile converted through the C interface into a one-page PDF, with what independent
// readers make of it: qpdf's check, mupdf's and ghostscript's warnings, poppler's pixels.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "support/OruPixmaps.h"

struct TOruDrawnPage
{
    std::string Path;                   // the PDF, checked with qpdf
    std::string Content;                // the page content, uncompressed
    int32_t Width = 0, Height = 0;      // the page size in points
    std::string Messages;               // the host messages, one a line

    // What mupdf and ghostscript say while drawing the page, and the path objects qpdf's
    // content parser finds broken; empty when they are content.
    std::string ReaderWarnings() const;
    // poppler's pixel at (x, y) points from the top left, as "RRGGBB" in hexadecimal.
    std::string Pixel(int x, int y) const;
    // One character per point: 'X' where the pixel is black, 'o' where white, '?' otherwise.
    std::string Pattern(int y, std::initializer_list<int> xs) const;

private:
    mutable TOruPixmap FRaster;         // poppler's page at 72 dpi, made on first use
};

// Plays the metafile bytes as one page with the drawing option word given; no compression.
TOruDrawnPage DrawnPage(const std::string& emf, int32_t drawOptions = 0x0020);
