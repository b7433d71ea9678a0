// Shapes text with HarfBuzz.
#include "platform/OruShaper.h"

#include <hb.h>

#include <cmath>
#include <limits>

namespace
{
// Opens font file bytes as a HarfBuzz face and turns ranges of UTF-16 text into positioned glyphs
// measured in thousandths of the em. The shaper's Face method checks the bytes and hands a face
// and font pair to the shaping object, which owns both until it is destroyed. Shape uses a fresh
// buffer per call and leaves its members as they are. ExtendsCluster works from Unicode data alone
// and needs no font.
class TOruHarfBuzzFace final : public TOruShapingFace
{
public:
    TOruHarfBuzzFace(hb_face_t* face, hb_font_t* font) : FFace(face), FFont(font) {}
    ~TOruHarfBuzzFace() override
    {
        hb_font_destroy(FFont);
        hb_face_destroy(FFace);
    }
    TOruHarfBuzzFace(const TOruHarfBuzzFace&) = delete;
    TOruHarfBuzzFace& operator=(const TOruHarfBuzzFace&) = delete;

    std::vector<TOruShapedGlyph> Shape(std::u16string_view text, size_t start, size_t length,
                                       bool rightToLeft) const override;

private:
    hb_face_t* FFace;
    hb_font_t* FFont;
};

// Font units to thousandths of the em.
int32_t Thousandths(hb_position_t v, unsigned int unitsPerEm)
{
    // An advance of 1139 in a font of 2048 units per em gives 556. Shape makes sure the divisor is
    // not zero.
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(v) * 1000 / unitsPerEm));
}

std::vector<TOruShapedGlyph> TOruHarfBuzzFace::Shape(std::u16string_view text, size_t start, size_t length,
                                                     bool rightToLeft) const
{
    std::vector<TOruShapedGlyph> glyphs;
    constexpr size_t kMax = static_cast<size_t>(std::numeric_limits<int>::max());
    // The length is compared with what remains after start, because start + length could wrap
    // around.
    if (length == 0 || start > text.size() || length > text.size() - start || text.size() > kMax)
        return glyphs;
    hb_buffer_t* buffer = hb_buffer_create();
    // HarfBuzz gets the whole text with the range marked in it, so letters at the edges can join
    // with neighbours outside. Cluster values therefore index the whole text, not the range.
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.data()), static_cast<int>(text.size()),
                        static_cast<unsigned int>(start), static_cast<int>(length));
    hb_buffer_set_direction(buffer, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    // Fills in just what is still unset, script and language; the direction set above stays.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(FFont, buffer, nullptr, 0);
    unsigned int count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    const unsigned int upem = hb_face_get_upem(FFace) > 0 ? hb_face_get_upem(FFace) : 1000;
    glyphs.reserve(count);
    for (unsigned int i = 0; i < count; ++i)
    {
        TOruShapedGlyph g;
        // Composite fonts address 16-bit glyph numbers; TrueType has no more.
        g.Glyph = info[i].codepoint <= 0xFFFF ? static_cast<uint16_t>(info[i].codepoint) : 0;
        g.Cluster = static_cast<int32_t>(info[i].cluster);
        g.Advance = Thousandths(pos[i].x_advance, upem);
        g.XOffset = Thousandths(pos[i].x_offset, upem);
        g.YOffset = Thousandths(pos[i].y_offset, upem);
        glyphs.push_back(g);
    }
    hb_buffer_destroy(buffer);
    return glyphs;
}

class TOruHarfBuzzShaper final : public TOruShaper
{
public:
    std::unique_ptr<TOruShapingFace> Face(const std::string& fontFile) override
    {
        if (fontFile.empty() || fontFile.size() > std::numeric_limits<unsigned int>::max())
            return nullptr;
        // The blob keeps its own copy: the face outlives no one's buffer.
        hb_blob_t* blob = hb_blob_create(fontFile.data(), static_cast<unsigned int>(fontFile.size()),
                                         HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr);
        // The face holds its own reference to the blob, so ours can go at once. HarfBuzz returns
        // an empty face for unreadable data, which the glyph count of zero reveals.
        hb_face_t* face = hb_face_create(blob, 0);
        hb_blob_destroy(blob);
        if (hb_face_get_glyph_count(face) == 0)
        {
            hb_face_destroy(face);
            return nullptr;
        }
        hb_font_t* font = hb_font_create(face);
        return std::make_unique<TOruHarfBuzzFace>(face, font);
    }

    bool ExtendsCluster(char32_t c) override
    {
        // The zero-width non-joiner and joiner are format characters, so the mark categories below
        // would miss them.
        if (c == 0x200C || c == 0x200D)
            return true;
        switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c))
        {
        case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK: return true;
        default: return false;
        }
    }
};
}

std::unique_ptr<TOruShaper> OruCreateLinuxShaper()
{
    return std::make_unique<TOruHarfBuzzShaper>();
}
