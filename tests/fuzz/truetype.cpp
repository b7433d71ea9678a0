// Fuzz target: arbitrary font bytes through the TrueType reader (character maps and
// advances) and, when it accepts them, the subsetter with the glyphs of printable ASCII
// and of a few codes beyond it marked as used.
#include <string>
#include <string_view>
#include <vector>

#include "fonts/OruFontStream.h"
#include "fonts/OruTrueTypeReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string font(reinterpret_cast<const char*>(data), size);
    const auto reader = TOru_TTF_CMAP::Load(std::string_view(font));
    if (!reader)
        return 0;
    for (int32_t code = 32; code < 127; ++code)
        reader->MarkCode(code, true);
    for (const int32_t code : {0x00E9, 0x20AC, 0x4E00, 0xF020, 0xFFFF})
        reader->MarkCode(code, false);
    for (int32_t glyph = -1; glyph <= reader->FNumGlyphs; ++glyph)
        reader->AdvanceOf(glyph);
    std::string subset;
    OruSubsetTrueType(font, subset, reader->FUsed);
    return 0;
}
