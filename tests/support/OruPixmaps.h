// Pixels of rendered pages and extracted images, read from the PPM and PGM files poppler
// and mupdf write, so that no image tool beyond the PDF readers is needed.
#pragma once

#include <string>

struct TOruPixmap
{
    int Width = 0, Height = 0;
    int Channels = 0;               // 1 for grey (P5), 3 for RGB (P6)
    std::string Samples;            // rows top to bottom, 8 bits a sample

    bool Empty() const { return Width == 0 || Height == 0; }
    // The samples of pixel (x, y), or empty outside the image.
    std::string At(int x, int y) const;
    // Fraction of full ink over all samples: 0 for a white image, 1 for a black one.
    double MeanInk() const;
    // The same over the pixels x0 <= x < x1, y0 <= y < y1 (clipped to the image).
    double MeanInk(int x0, int y0, int x1, int y1) const;
};

// Parses a binary PGM or PPM with 8-bit samples; anything else gives an empty pixmap.
TOruPixmap ParsePnm(const std::string& bytes);
TOruPixmap ReadPnm(const std::string& path);

// One page rendered by poppler's pdftoppm at `dpi` (grey or RGB).
TOruPixmap RenderPage(const std::string& pdf, int page, int dpi, bool grey = false);

// One page in grey as each of the three renderers draws it: "pdftoppm", "mutool" (mutool
// draw) or "gs" (Ghostscript's pgmraw device).
TOruPixmap RenderPageGrey(const std::string& renderer, const std::string& pdf, int page, int dpi);

// Image `index` (0 for the first) of a PDF as pdfimages extracts it (PPM, or PGM for grey).
TOruPixmap ExtractedImage(const std::string& pdf, int index);
