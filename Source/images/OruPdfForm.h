// Form XObjects: content recorded like a page, placed by name into rectangles.
#pragma once

#include <string>

#include "pdf/OruPdfStream.h"

// A form XObject with what its placement needs: the scale of its /Matrix as written and
// its area in its own coordinates (the /BBox), in points.
class TOruPDFForm : public TOruPDFStream
{
public:
    using TOruPDFStream::TOruPDFStream;

    double FScaleX = 1, FScaleY = 1;
    double FLeft = 0, FBottom = 0, FWidth = 0, FHeight = 0;
};
