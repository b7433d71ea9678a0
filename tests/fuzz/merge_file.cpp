// Fuzz target: the input is a merge file read at begin document. The first byte picks the
// merge mode (bits 0-2: 1 to 5), read-only mode with a host callback (bit 3) and an
// encrypted output (bit 4); the rest is the file. Imported pages are placed on a page.
#include "fuzz/OruFuzzEngine.h"

namespace
{
void ORUPDF_CALL Host(void*, int32_t kind, int32_t value, void* data)
{
    // Reads the handed-over content as a host would.
    if (kind == 3)
    {
        const auto* record = static_cast<const TOruImportRecord*>(data);
        volatile char sum = 0;
        for (int32_t i = 0; i < value; ++i)
            sum = static_cast<char>(sum + record->Content[i]);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    const TOruFuzzFile file(data + 1, size - 1);
    TOruEngineHandle* h = ORUPDF_Initialize(0, 0, 0, 2, &Host, nullptr);
    ORUPDF_SetSProp(h, ORUPDF_SPROP_MERGEFILE, file.Path());
    ORUPDF_SetIProp(h, ORUPDF_IPROP_MERGEMODE, 1 + (selector & 7) % 5);
    ORUPDF_SetIProp(h, ORUPDF_IPROP_READONLY, (selector & 8) ? 1 : 0);
    if (selector & 16)
    {
        ORUPDF_SetIProp(h, ORUPDF_IPROP_SECURITY, 0x03);
        ORUPDF_SetSProp(h, ORUPDF_SPROP_USERPASSWORD, "u");
    }
    ORUPDF_SetIProp(h, ORUPDF_IPROP_COMPRESSION, ORUPDF_COMPRESS_FAST);
    char memory[] = "";
    if (ORUPDF_Action(h, ORUPDF_BEGINDOC, 0, memory) == 0 && (selector & 8) == 0)
    {
        ORUPDF_Action(h, ORUPDF_STARTPAGE, 0, nullptr);
        for (const char* name : {"inpage1", "inpage2"})
        {
            TOruActionParams place{};
            std::snprintf(place.Name, sizeof place.Name, "%s", name);
            ORUPDF_Action(h, ORUPDF_DRAWFORM, 0, &place);
        }
        ORUPDF_Action(h, ORUPDF_ENDPAGE, 0, nullptr);
        if (ORUPDF_Action(h, ORUPDF_ENDDOC, 0, nullptr) == 0)
        {
            const int32_t out = ORUPDF_Action(h, ORUPDF_COPYOUTPUT, 0, nullptr);
            std::string bytes(static_cast<size_t>(out > 0 ? out : 0), '\0');
            ORUPDF_Action(h, ORUPDF_COPYOUTPUT, out, bytes.data());
        }
    }
    ORUPDF_Finalize(h);
    return 0;
}
