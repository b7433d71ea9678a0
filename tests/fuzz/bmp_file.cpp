// Fuzz target: a .bmp file loaded with ORUPDF_LoadBitmapFile and, when it gives a
// handle, drawn as an image of a memory document.
#include <cstring>

#include "fuzz/OruFuzzEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TOruFuzzFile file(data, size);
    const uint32_t bitmap = ORUPDF_LoadBitmapFile(file.Path());
    if (bitmap == 0)
        return 0;
    {
        TOruFuzzDocument doc;
        doc.Begin();
        ORUPDF_Action(doc.Handle(), ORUPDF_STARTPAGE, 0, nullptr);
        TOruActionParams params;
        std::memset(&params, 0, sizeof params);
        params.X = 200;
        params.Y = 100;
        params.Height = static_cast<int32_t>(bitmap);
        ORUPDF_Action(doc.Handle(), ORUPDF_EXBITMAP, 0, &params);
        ORUPDF_Action(doc.Handle(), ORUPDF_ENDPAGE, 0, nullptr);
    }
    ORUPDF_DeleteBitmap(bitmap);
    return 0;
}
