// Fuzz target: a Windows metafile converted to an enhanced metafile and played into a
// memory document. The first byte picks how, as for the metafile player (clip records,
// PDF 1.3 features, placement on an open page); the rest is the Windows metafile.
#include "fuzz/OruFuzzEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint32_t metafile = ORUPDF_SetWinMetaFileBits(static_cast<uint32_t>(size - 1), data + 1);
    if (metafile == 0)
        return 0;
    OruFuzzPlayMetafile(metafile, data[0]);
    ORUPDF_DeleteEnhMetaFile(metafile);
    return 0;
}
