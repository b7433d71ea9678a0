// Fuzz target: a Windows metafile converted to an enhanced metafile and played as a page
// into a memory document with font subsetting on. The first byte picks the drawing
// options as for the metafile player (bit 0: clip records, bit 1: PDF 1.3 features);
// the rest is the Windows metafile.
#include "fuzz/OruFuzzEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    const uint32_t metafile = ORUPDF_SetWinMetaFileBits(static_cast<uint32_t>(size - 1), data + 1);
    if (metafile == 0)
        return 0;
    {
        TOruFuzzDocument doc;
        ORUPDF_SetIProp(doc.Handle(), 4, 4);            // embed subsets
        ORUPDF_SetIProp(doc.Handle(), 26, ((selector & 1) ? 0x0020 : 0) | ((selector & 2) ? 0x0200 : 0));
        doc.Begin();
        ORUPDF_Action(doc.Handle(), ORUPDF_METAFILE, static_cast<int32_t>(metafile), nullptr);
    }
    ORUPDF_DeleteEnhMetaFile(metafile);
    return 0;
}
