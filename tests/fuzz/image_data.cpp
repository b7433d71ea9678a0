// Fuzz target: the image sources of action 4549. The first byte chooses the source and
// the JPEG setting: bit 0 a host BITMAPINFO with its bits (the rest of the input is the
// header, its colour table and the pixels), else image data of kind 2 to 10 (bits 4-7
// pick the kind; JPEG kinds are taken over, raw kinds are sampled); bit 1 switches JPEG
// compression of true-colour images on. Bytes 1 to 4 give the data's width and height.
#include <cstring>
#include <vector>

#include "common/OruByteReader.h"
#include "fuzz/OruFuzzEngine.h"
#include "images/OruDib.h"
#include "images/OruHostBitmaps.h"

namespace
{
// The engine reads as many header and pixel bytes as the header declares, as GDI does;
// a host's buffers hold that many. Larger requests are left out: the host could not
// have made them.
constexpr uint64_t kLargestHostBuffer = uint64_t(64) << 20;

void DrawHostDib(TOruEngineHandle* h, const uint8_t* data, size_t size)
{
    TOruDibHeader header;
    if (!ReadDibHeader(TOruByteReader(data, size), header))
        return;
    const uint64_t infoSize = OruDibInfoSize(header);
    const uint64_t bitsSize = OruDibBitsSize(header);
    if (infoSize == 0 || bitsSize == 0 || infoSize > kLargestHostBuffer || bitsSize > kLargestHostBuffer)
        return;
    std::vector<uint8_t> info(static_cast<size_t>(infoSize));
    std::vector<uint8_t> bits(static_cast<size_t>(bitsSize));
    const size_t infoPart = std::min<size_t>(info.size(), size);
    std::memcpy(info.data(), data, infoPart);
    std::memcpy(bits.data(), data + infoPart, std::min<size_t>(bits.size(), size - infoPart));
    TOruActionParams params;
    std::memset(&params, 0, sizeof params);
    params.X = 300;
    params.Y = 200;
    params.BitmapInfo = info.data();
    params.Bits = bits.data();
    ORUPDF_Action(h, ORUPDF_EXBITMAP, 0, &params);
}

void DrawImageData(TOruEngineHandle* h, int32_t kind, int32_t width, int32_t height, const uint8_t* data,
                   size_t size)
{
    TOruActionParams params;
    std::memset(&params, 0, sizeof params);
    params.X = 300;
    params.Y = 200;
    params.Image.Data = data;
    params.Image.Length = static_cast<int32_t>(size);
    params.Image.DataKind = kind;
    params.Image.Width = width;
    params.Image.Height = height;
    ORUPDF_Action(h, ORUPDF_EXBITMAP, 0, &params);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5 || size > (1u << 24))
        return 0;
    const uint8_t selector = data[0];
    const int32_t width = data[1] | (data[2] << 8);
    const int32_t height = data[3] | (data[4] << 8);
    TOruFuzzDocument doc;
    ORUPDF_SetIProp(doc.Handle(), 12, (selector & 2) ? 3 : 0);
    doc.Begin();
    ORUPDF_Action(doc.Handle(), ORUPDF_STARTPAGE, 0, nullptr);
    if (selector & 1)
        DrawHostDib(doc.Handle(), data + 1, size - 1);
    else
        DrawImageData(doc.Handle(), 2 + (selector >> 4) % 9, width, height, data + 5, size - 5);
    ORUPDF_Action(doc.Handle(), ORUPDF_ENDPAGE, 0, nullptr);
    return 0;
}
