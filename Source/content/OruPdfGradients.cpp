// Gradient fills: rectangles as axial shadings clipped to the rectangle, triangles as a
// free-form Gouraud-shaded mesh, each painted with "sh" in its own graphics state.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "common/OruNumbers.h"
#include "content/OruPdfDC.h"

namespace
{
std::string ColorArray(const TOruGradientVertex& v)
{
    TOruPDFDeviceWorkBuffer b(64);
    b.WriteText("[");
    for (const uint8_t c : {v.R, v.G, v.B})
        b.WriteFloat(c / 255.0);
    b.WriteText("]");
    return std::string(b.View());
}

// An axial shading across the unit square, from x 0 to 1 (horizontal) or y 0 to 1 (vertical),
// extended on both sides so that the clip alone decides what is painted.
std::string AxialShading(const TOruGradientVertex& from, const TOruGradientVertex& to, bool vertical)
{
    return std::string("/ShadingType 2/ColorSpace/DeviceRGB/Coords [0 0 ") + (vertical ? "0 1" : "1 0") +
           "]/Extend [true true]\n/Function <</FunctionType 2/Domain [0 1]/C0 " + ColorArray(from) + "/C1 " +
           ColorArray(to) + "/N 1>>";
}

void PutU32BE(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>(v >> shift));
}

// A coordinate within [low, low + range] as a 32-bit fraction of the range.
uint32_t MeshCoordinate(int64_t v, int64_t low, int64_t range)
{
    const long double fraction = static_cast<long double>(v - low) / static_cast<long double>(range);
    return static_cast<uint32_t>(std::llround(std::clamp(fraction, 0.0L, 1.0L) * 4294967295.0L));
}
}

int32_t TOruGenericPSDevice::AddShading(const std::string&, const std::string&, std::string)
{
    return 0;
}

void TOruGenericPSDevice::GradientFill(const std::vector<TOruGradientVertex>& vertices,
                                       const std::vector<uint32_t>& indices, TOruGradientMode mode)
{
    if (InPathBracket() || !CheckOutput())
        return;
    BeginGraphics();
    TOruPDFDeviceWorkBuffer& b = *FBuffer;
    // The unit square of the shading goes onto the figure's box, in the content's coordinates.
    const auto writeBox = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        b.WriteText("q " + LocalBlend(blNormal));
        b.WriteCoord(x1 - x0);
        b.WriteText("0 0 ");
        b.WriteCoord(y1 - y0);
        b.WriteCoord(x0);
        b.WriteCoord(y0);
        b.WriteText("cm ");
    };
    if (mode == gmRectH || mode == gmRectV)
    {
        for (size_t i = 0; i + 1 < indices.size(); i += 2)
        {
            const TOruGradientVertex& from = vertices.at(indices[i]);
            const TOruGradientVertex& to = vertices.at(indices[i + 1]);
            if (from.X == to.X || from.Y == to.Y)
                continue;               // GDI fills nothing for an empty rectangle
            const std::string shading = AxialShading(from, to, mode == gmRectV);
            const int32_t number = AddShading(shading, shading, std::string());
            if (number <= 0)
                return;
            DrawThumbnailRect(std::min(from.X, to.X), std::min(from.Y, to.Y), std::abs(to.X - from.X),
                              std::abs(to.Y - from.Y),
                              static_cast<uint32_t>((from.R + to.R) / 2) | static_cast<uint32_t>((from.G + to.G) / 2) << 8 |
                                  static_cast<uint32_t>((from.B + to.B) / 2) << 16);
            writeBox(from.X, PageY(from.Y), to.X, PageY(to.Y));
            b.WriteText("0 0 1 1 re W n /Sh" + IntToStr(number) + " sh Q\n");
        }
        return;
    }
    if (mode != gmTriangle || indices.size() < 3)
        return;
    // The mesh's coordinates are fractions of the box that holds its corners.
    int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
    for (const uint32_t index : indices)
    {
        const TOruGradientVertex& v = vertices.at(index);
        const int64_t y = PageY(v.Y);
        minX = std::min<int64_t>(minX, v.X);
        maxX = std::max<int64_t>(maxX, v.X);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    if (minX == maxX || minY == maxY)
        return;                         // every triangle is a line or a point
    std::string mesh;
    mesh.reserve(indices.size() / 3 * 3 * 12);
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
        for (size_t corner = 0; corner < 3; ++corner)
        {
            const TOruGradientVertex& v = vertices.at(indices[i + corner]);
            mesh.push_back('\0');       // each triangle starts anew
            PutU32BE(mesh, MeshCoordinate(v.X, minX, maxX - minX));
            PutU32BE(mesh, MeshCoordinate(PageY(v.Y), minY, maxY - minY));
            mesh.push_back(static_cast<char>(v.R));
            mesh.push_back(static_cast<char>(v.G));
            mesh.push_back(static_cast<char>(v.B));
        }
    const int32_t number = AddShading(std::string(),
                                      "/ShadingType 4/ColorSpace/DeviceRGB/BitsPerCoordinate 32/BitsPerComponent 8"
                                      "/BitsPerFlag 8\n/Decode [0 1 0 1 0 1 0 1 0 1]",
                                      std::move(mesh));
    if (number <= 0)
        return;
    writeBox(minX, minY, maxX, maxY);
    b.WriteText("/Sh" + IntToStr(number) + " sh Q\n");
}
