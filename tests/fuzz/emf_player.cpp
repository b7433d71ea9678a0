// Fuzz target: an enhanced metafile played as a page into a memory document with font
// subsetting on. The first byte picks how: bit 0 honours the clip records (drawing option
// 0x0020), bit 1 the PDF 1.3 features (0x0200), bit 2 plays the metafile into a placement
// rectangle on a page that is already open, as a host places a picture; the rest of the
// input is the metafile.
#include <cstring>

#include "fuzz/OruFuzzEngine.h"

namespace
{
void PlaceOnOpenPage(TOruEngineHandle* h, uint32_t metafile)
{
    ORUPDF_Action(h, ORUPDF_STARTPAGE, 0, nullptr);
    TOruActionParams place;
    std::memset(&place, 0, sizeof place);
    place.X = 40;
    place.Y = 60;
    place.Width = 400;
    place.Height = 300;
    ORUPDF_Action(h, ORUPDF_METAFILE, static_cast<int32_t>(metafile), &place);
    ORUPDF_Action(h, ORUPDF_ENDPAGE, 0, nullptr);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    const uint32_t metafile = ORUPDF_SetEnhMetaFileBits(static_cast<uint32_t>(size - 1), data + 1);
    if (metafile == 0)
        return 0;
    {
        TOruFuzzDocument doc;
        ORUPDF_SetIProp(doc.Handle(), 4, 4);            // embed subsets
        ORUPDF_SetIProp(doc.Handle(), 26, ((selector & 1) ? 0x0020 : 0) | ((selector & 2) ? 0x0200 : 0));
        doc.Begin();
        if (selector & 4)
            PlaceOnOpenPage(doc.Handle(), metafile);
        else
            ORUPDF_Action(doc.Handle(), ORUPDF_METAFILE, static_cast<int32_t>(metafile), nullptr);
    }
    ORUPDF_DeleteEnhMetaFile(metafile);
    return 0;
}
