// The pixel canvas on a cairo image surface: no antialiasing, thin lines on pixel centres,
// glyphs from the FreeType faces the platform font services find.
#include "platform/OruCanvas.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/OruFontServices.h"

namespace
{
// One FreeType library for the process. cairo may release a face after the canvas that
// made it is gone, so the library has to outlive every canvas; it is never freed.
std::mutex& FreeTypeLock()
{
    // FT_New_Memory_Face and FT_Done_Face both change the list of faces the shared library keeps,
    // so MakeFace and ReleaseFaceData hold this lock around them.
    static std::mutex lock;
    return lock;
}

// The library is started on the first call. A failed start is kept as null for the rest of the
// process, and MakeFace then leaves its entry empty.
FT_Library FreeTypeLibrary()
{
    static FT_Library library = []() {
        FT_Library made = nullptr;
        return FT_Init_FreeType(&made) == 0 ? made : nullptr;
    }();
    return library;
}

// The font file bytes and the face made on them, released together when cairo lets go.
struct TOruFaceData
{
    // FreeType reads a memory face straight from this buffer without copying it, so the bytes must
    // stay unchanged and in place until FT_Done_Face has run.
    std::string Bytes;
    FT_Face Face = nullptr;
};

// Runs as cairo's destroy callback for the user data, and directly from MakeFace when cairo
// refuses that data.
void ReleaseFaceData(void* data)
{
    auto* faceData = static_cast<TOruFaceData*>(data);
    {
        // The face goes first, while Bytes still exists; the inner block then gives the lock back
        // before the memory is freed.
        const std::lock_guard<std::mutex> guard(FreeTypeLock());
        if (faceData->Face)
            FT_Done_Face(faceData->Face);
    }
    std::unique_ptr<TOruFaceData> owned(faceData);
}

// cairo identifies user data by the address of its key, so the content does not matter but the
// object must be static.
const cairo_user_data_key_t kFaceDataKey = {};

// An entry of the canvas's face cache. With both members null it records that no face could be
// made.
struct TOruCanvasFace
{
    std::unique_ptr<cairo_font_face_t, decltype(&cairo_font_face_destroy)> Cairo{nullptr, &cairo_font_face_destroy};
    FT_Face Face = nullptr;         // owned through Cairo's user data
};

class TOruCairoCanvas final : public TOruPixelCanvas
{
public:
    // Takes over the caller's reference to the surface, while the context holds one of its own.
    // The font services are kept by reference and must outlive the canvas.
    TOruCairoCanvas(cairo_surface_t* surface, TOruFontServices& fonts)
        : FSurface(surface, &cairo_surface_destroy), FContext(cairo_create(surface), &cairo_destroy), FFonts(fonts)
    {
        cairo_t* cr = FContext.get();
        // A new image surface is zeroed, which in RGB24 is black, so the page is painted white
        // before anything is drawn.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        std::unique_ptr<cairo_font_options_t, decltype(&cairo_font_options_destroy)> options(
            cairo_font_options_create(), &cairo_font_options_destroy);
        // Glyphs follow the font options, not the context's antialias setting, so smoothing is
        // switched off a second time. Without hinting, outlines and metrics scale linearly, in
        // step with the unscaled advances CharAdvance returns.
        cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_NONE);
        cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
        cairo_set_font_options(cr, options.get());
    }

    // cairo_create never returns null; a failure shows in the context's status.
    bool Usable() const { return cairo_status(FContext.get()) == CAIRO_STATUS_SUCCESS; }

    int32_t Width() const override { return cairo_image_surface_get_width(FSurface.get()); }
    int32_t Height() const override { return cairo_image_surface_get_height(FSurface.get()); }

    // The saved state includes the clip, so Save and Restore bracket calls of ClipPath. They must
    // pair up: a Restore too many puts the context into an error state and later drawing is
    // ignored.
    void Save() override { cairo_save(FContext.get()); }
    void Restore() override { cairo_restore(FContext.get()); }

    void FillPath(const TOruCanvasPath& path, TOruFillRule rule, const TOruCanvasColor& color) override
    {
        cairo_t* cr = FContext.get();
        SetPath(path, 0);
        cairo_set_fill_rule(cr, rule == frEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_set_source_rgb(cr, color.R, color.G, color.B);
        cairo_fill(cr);
    }

    void StrokePath(const TOruCanvasPath& path, const TOruStrokeStyle& style, const TOruCanvasColor& color) override
    {
        cairo_t* cr = FContext.get();
        // Widths become whole pixels and at least one: 0.3 gives 1 and 2.6 gives 3. In the default
        // rounding mode halves go to the even number, so 2.5 gives 2.
        const double width = std::max(1.0, std::nearbyint(style.Width));
        // A line of odd width covers whole pixels when it runs along their centres.
        SetPath(path, std::fmod(width, 2.0) == 1.0 ? 0.5 : 0.0);
        cairo_set_line_width(cr, width);
        // Cap and join values other than 1 and 2 fall back to butt and miter.
        cairo_set_line_cap(cr, style.Cap == 1 ? CAIRO_LINE_CAP_ROUND
                               : style.Cap == 2 ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, style.Join == 1 ? CAIRO_LINE_JOIN_ROUND
                                : style.Join == 2 ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_MITER);
        // A limit below 1 has no geometric meaning, so cairo's default of 10 stands in.
        cairo_set_miter_limit(cr, style.MiterLimit >= 1 ? style.MiterLimit : 10);
        // An empty list makes the line solid again after a dashed one. Lengths must not be
        // negative or all zero, as cairo then sets the context's error state.
        cairo_set_dash(cr, style.Dashes.data(), static_cast<int>(style.Dashes.size()), style.DashPhase);
        cairo_set_source_rgb(cr, color.R, color.G, color.B);
        cairo_stroke(cr);
    }

    void ClipPath(const TOruCanvasPath& path, TOruFillRule rule) override
    {
        cairo_t* cr = FContext.get();
        SetPath(path, 0);
        cairo_set_fill_rule(cr, rule == frEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        // The new clip is intersected with the current one, so it can only shrink until Restore.
        // An empty path clips everything away.
        cairo_clip(cr);
    }

    void DrawText(const TOruCanvasText& text) override
    {
        TOruCanvasFace* face = FaceOf(text.Font);
        if (!face || text.Glyphs.empty())
            return;
        // cairo keeps a scaled font it cannot realise (it leaks it), so sizes far beyond any
        // canvas are not handed over; neither are glyphs far outside it.
        constexpr double kMaxEm = 1e5;
        constexpr double kMaxPosition = 1e7;
        // Written as a negated "less than" so that NaN, which fails every comparison, is turned
        // away too.
        if (!(std::fabs(text.XX) < kMaxEm && std::fabs(text.YX) < kMaxEm && std::fabs(text.XY) < kMaxEm &&
              std::fabs(text.YY) < kMaxEm))
            return;
        std::vector<cairo_glyph_t> glyphs;
        glyphs.reserve(text.Glyphs.size());
        for (const TOruCanvasGlyph& g : text.Glyphs)
        {
            const FT_UInt index = FT_Get_Char_Index(face->Face, g.Code);
            // Index 0 means the face lacks the character. Dropping it leaves a gap and shifts
            // nothing, since each glyph carries its own position.
            if (index != 0 && std::fabs(g.X) < kMaxPosition && std::fabs(g.Y) < kMaxPosition)
                glyphs.push_back(cairo_glyph_t{index, g.X, g.Y});
        }
        if (glyphs.empty())
            return;
        cairo_t* cr = FContext.get();
        cairo_set_font_face(cr, face->Cairo.get());
        // cairo's glyph space has y down: the em's y axis turns over.
        cairo_matrix_t matrix;
        // With XX = 12, YY = -12 and the others 0, this gives xx = 12 and yy = 12, cairo's matrix
        // for upright text of 12 pixels.
        cairo_matrix_init(&matrix, text.XX, text.YX, -text.XY, -text.YY, 0, 0);
        // A determinant near zero means the em collapses to a line or a point and the matrix has
        // no usable inverse, so it is kept out of the context.
        if (std::fabs(matrix.xx * matrix.yy - matrix.xy * matrix.yx) < 1e-6)
            return;                     // a degenerate size draws nothing
        cairo_set_font_matrix(cr, &matrix);
        cairo_set_source_rgb(cr, text.Color.R, text.Color.G, text.Color.B);
        cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    }

    // The advance as a fraction of the em, or 0 when the face or the character is missing. The
    // caller multiplies by its own size.
    double CharAdvance(const TOruCanvasFont& font, char32_t code) override
    {
        TOruCanvasFace* face = FaceOf(font);
        if (!face)
            return 0;
        const FT_UInt index = FT_Get_Char_Index(face->Face, code);
        FT_Fixed advance = 0;
        // FT_LOAD_NO_SCALE yields font units, so the face needs no size set: 1139 units of 2048
        // give about 0.556.
        if (index == 0 || FT_Get_Advance(face->Face, index, FT_LOAD_NO_SCALE, &advance) != 0 ||
            face->Face->units_per_EM == 0)
            return 0;
        return static_cast<double>(advance) / face->Face->units_per_EM;
    }

    bool SavePng(const std::string& fileName) override
    {
        cairo_surface_flush(FSurface.get());
        return cairo_surface_write_to_png(FSurface.get(), fileName.c_str()) == CAIRO_STATUS_SUCCESS;
    }

    // Writes Width times Height values, top row first and without padding; the caller provides
    // that much room.
    void ReadPixels(uint32_t* out) override
    {
        cairo_surface_flush(FSurface.get());
        const unsigned char* data = cairo_image_surface_get_data(FSurface.get());
        // The stride counts bytes and may exceed four times the width, so rows are found through
        // it.
        const int stride = cairo_image_surface_get_stride(FSurface.get());
        const int32_t width = Width();
        for (int32_t y = 0; y < Height(); ++y)
        {
            const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
            // RGB24 leaves the top byte of a pixel undefined; masking it makes the result a plain
            // 0x00RRGGBB.
            for (int32_t x = 0; x < width; ++x)
                *out++ = row[x] & 0x00FFFFFF;
        }
    }

private:
    // Replaces the context's current path. Verbs and points run in parallel: a move or line takes
    // one point, a curve three, a close none, so Points must hold the sum of these. The offset is
    // added to both axes.
    void SetPath(const TOruCanvasPath& path, double offset)
    {
        cairo_t* cr = FContext.get();
        cairo_new_path(cr);
        size_t p = 0;
        for (const TOruPathVerb verb : path.Verbs)
        {
            switch (verb)
            {
            case pvMove:
                cairo_move_to(cr, path.Points[p].X + offset, path.Points[p].Y + offset);
                ++p;
                break;
            case pvLine:
                cairo_line_to(cr, path.Points[p].X + offset, path.Points[p].Y + offset);
                ++p;
                break;
            case pvCurve:
                cairo_curve_to(cr, path.Points[p].X + offset, path.Points[p].Y + offset, path.Points[p + 1].X + offset,
                               path.Points[p + 1].Y + offset, path.Points[p + 2].X + offset,
                               path.Points[p + 2].Y + offset);
                p += 3;
                break;
            case pvClose:
                cairo_close_path(cr);
                break;
            }
        }
    }

    // The face for a name and style, made once per canvas; null when none can be found.
    TOruCanvasFace* FaceOf(const TOruCanvasFont& font)
    {
        // The fallback name is part of the key because the same missing face can resolve
        // differently with another fallback.
        const auto key = std::make_tuple(font.Face, font.FallbackFace, font.Bold, font.Italic);
        const auto it = FFaces.find(key);
        // An entry without a face is a remembered failure, so the font services are not asked
        // again.
        if (it != FFaces.end())
            return it->second.Face ? &it->second : nullptr;
        // Elements of a std::map stay in place when others are added, so the returned pointer
        // remains good for the life of the canvas.
        TOruCanvasFace& face = FFaces[key];
        MakeFace(face, font);
        return face.Face ? &face : nullptr;
    }

    void MakeFace(TOruCanvasFace& face, const TOruCanvasFont& font)
    {
        std::unique_ptr<TOruRealisedFont> realised;
        // The names are tried in order until one yields font bytes. A font that is realised but
        // has no data counts as missing, as FreeType needs the bytes.
        for (const std::string& name : {font.Face, font.FallbackFace, std::string("Arial")})
            if (!realised || realised->FontDataSize() == 0)
                realised = FFonts.Realise(name, font.Bold, font.Italic);
        if (!realised || realised->FontDataSize() == 0)
            return;
        auto data = std::make_unique<TOruFaceData>();
        data->Bytes = realised->FontData();
        {
            const std::lock_guard<std::mutex> guard(FreeTypeLock());
            FT_Library library = FreeTypeLibrary();
            if (!library || FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(data->Bytes.data()),
                                               static_cast<FT_Long>(data->Bytes.size()), 0, &data->Face) != 0)
                return;
        }
        face.Cairo.reset(cairo_ft_font_face_create_for_ft_face(data->Face, 0));
        // On success the cairo face owns the data and calls ReleaseFaceData when its last
        // reference goes. On failure the callback is not registered, so the cairo face is dropped
        // first and the FreeType face beneath it released by hand.
        if (cairo_font_face_set_user_data(face.Cairo.get(), &kFaceDataKey, data.get(), &ReleaseFaceData) !=
            CAIRO_STATUS_SUCCESS)
        {
            face.Cairo.reset();
            ReleaseFaceData(data.release());
            return;
        }
        face.Face = data.release()->Face;
    }

    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> FSurface;
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> FContext;
    TOruFontServices& FFonts;
    std::map<std::tuple<std::string, std::string, bool, bool>, TOruCanvasFace> FFaces;
};
}

std::unique_ptr<TOruPixelCanvas> OruCreatePixelCanvas(int32_t width, int32_t height, TOruFontServices& fonts)
{
    // Both sides are checked before the area, and the product is taken in 64 bits so it cannot
    // overflow.
    if (width < 1 || height < 1 || width > kOruMaxCanvasSide || height > kOruMaxCanvasSide ||
        static_cast<int64_t>(width) * height > kOruMaxCanvasPixels)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    // cairo reports failure through an error surface rather than null, and that object is
    // destroyed like a normal one.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    auto canvas = std::make_unique<TOruCairoCanvas>(surface, fonts);
    return canvas->Usable() ? std::move(canvas) : nullptr;
}
