// Fuzz target: arbitrary bytes as page content through ORUPDF_ProcessPDF, collected only or
// drawn on a small canvas as the first byte chooses, and as a ToUnicode map of a font.
#include <cstdint>
#include <string>

#include "Quov200A.h"
#include "render/QuovPdfFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0] % 3;
    const std::string content(reinterpret_cast<const char*>(data + 1), size - 1);
    if (mode == 2)
    {
        TQuovFontDescription font;
        font.Subtype = "Type0";
        font.ToUnicode = content;
        const TQuovFont made(font);
        std::u32string text;
        for (uint32_t code = 0; code < 300; ++code)
            made.AppendText(code, text);
        return 0;
    }
    TOruImportRecord record{};
    record.Size = static_cast<int32_t>(content.size());
    record.Content = content.data();
    record.PageHeight = 64;
    // One canvas for every input: its faces are realised once, and each run must leave
    // it as it found it.
    static const uint32_t canvas = ORUPDF_CreateCanvas(64, 64);
    char buffer[512];
    ORUPDF_ProcessPDF(&record, buffer, sizeof buffer, mode == 1 ? canvas : 0, 72);
    return 0;
}
