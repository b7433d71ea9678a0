// The dictionary text and samples of an image XObject, built from DIB rows or from
// ready-made data, before they go into a stream object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "images/OruDib.h"

enum TOruImageFilter : uint8_t { ifNone, ifDct, ifCcitt };

struct TOruImageData
{
    std::string Dict;                   // entries written before /Length
    std::string Samples;
    TOruImageFilter Filter = ifNone;
    bool Compress = false;              // the stream asks for Flate compression
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t CcittK = 0;                 // CCITT: the K parameter
};

// "/Type/XObject\n/Subtype/Image\n/Name/" + name + "\n", or empty for a thumbnail (no name).
std::string ImageHeadText(const std::string& name);

// Rows of a 24-bit DIB as DeviceRGB samples, top row first; with jpegQuality > 0 as a
// DCT stream. maskText is appended to the dictionary when not empty (a colour key).
// False when JPEG compression failed; the data then hold what was produced.
bool ImageFromDib24(const TOruDib24& dib, const std::string& name, int32_t jpegQuality,
                    const std::string& maskText, TOruImageData& out);

// An image mask that paints the dark pixels of 24-bit rows (the light ones with `light`).
bool StencilFromDib24(const TOruDib24& dib, const std::string& name, bool light, TOruImageData& out);

// 1-bit rows as DeviceGray, top row first, inverted on request; maskText appended.
// False when the data hold no complete row.
bool ImageFromMonoDib(const TOruDibHeader& header, std::string_view bits, bool invert, const std::string& name,
                      const std::string& maskText, TOruImageData& out);

// Ready-made data handed over by a host (kinds 2 to 10). Raw samples shorter than
// width x height keep the complete rows they hold. False, with the detail of the
// message to send, when the kind is unknown or the data cannot make an image.
bool ImageFromRawData(int32_t kind, std::string_view data, int32_t width, int32_t height,
                      const std::string& name, TOruImageData& out, std::string& problem);

// The /DecodeParms entry of a CCITT image for a filter list of `filterCount` names whose
// last (innermost) entry is the fax filter.
std::string CcittDecodeParms(int32_t k, int32_t columns, int32_t rows, int filterCount);
