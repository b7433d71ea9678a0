// Fuzz target: an enhanced metafile played as a page into a memory document with font
// subsetting on. The first byte picks how: bit 0 honours the clip records (drawing option
// 0x0020), bit 1 the PDF 1.3 features (0x0200), bit 2 plays the metafile into a placement
// rectangle on a page that is already open, as a host places a picture; the rest of the
// input is the metafile.
#include "fuzz/OruFuzzEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint32_t metafile = ORUPDF_SetEnhMetaFileBits(static_cast<uint32_t>(size - 1), data + 1);
    if (metafile == 0)
        return 0;
    OruFuzzPlayMetafile(metafile, data[0]);
    ORUPDF_DeleteEnhMetaFile(metafile);
    return 0;
}
