// Emulated device-context state, its save/restore stack and the logical-to-page matrix.
#include "emf/OruDCStack.h"

#include <cmath>

#include "common/OruNumbers.h"
#include "emf/OruGenDC.h"

namespace
{
using ld = long double;

// Row-vector product W × M.
TOruMatrix Multiply(const TOruMatrix& w, const TOruMatrix& m)
{
    TOruMatrix r;
    r.a = static_cast<float>(static_cast<ld>(w.a) * m.a + static_cast<ld>(w.b) * m.c);
    r.b = static_cast<float>(static_cast<ld>(w.a) * m.b + static_cast<ld>(w.b) * m.d);
    r.c = static_cast<float>(static_cast<ld>(w.c) * m.a + static_cast<ld>(w.d) * m.c);
    r.d = static_cast<float>(static_cast<ld>(w.c) * m.b + static_cast<ld>(w.d) * m.d);
    r.e = static_cast<float>(static_cast<ld>(w.e) * m.a + static_cast<ld>(w.f) * m.c + m.e);
    r.f = static_cast<float>(static_cast<ld>(w.e) * m.b + static_cast<ld>(w.f) * m.d + m.f);
    return r;
}

TOruMatrix FromXForm(const TOruXForm& x)
{
    return TOruMatrix{x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy};
}

ld RoundTo(ld value, ld scale)
{
    return static_cast<ld>(RoundEven64(value * scale)) / scale;
}
}

TOruDCState& TOruDCStack::Current()
{
    if (FEntries.empty())
        Push();
    return FEntries.back();
}

int32_t TOruDCStack::Push()
{
    if (FEntries.empty())
        FEntries.emplace_back();
    else
        FEntries.push_back(FEntries.back());
    FLevel = static_cast<int32_t>(FEntries.size());
    return FLevel;
}

void TOruDCStack::Pop(int32_t count)
{
    for (int32_t i = 0; i < count && !FEntries.empty(); ++i)
        FEntries.pop_back();
    FLevel = static_cast<int32_t>(FEntries.size());
    MarkDirty();
}

void TOruDCStack::Reset()
{
    FEntries.clear();
    FLevel = 0;
    FUnitsX = FUnitsY = 96;
    FBase = TOruMatrix();
    FAspect = 1;
    FGlyphAspect = 1;
    FYAxisUp = 0;
    FFlipped = 0;
}

void TOruDCStack::SetResolution(int32_t xRes, int32_t yRes)
{
    Current().FMatrixDirty = 1;
    FBase = TOruMatrix();
    FBase.a = static_cast<float>(72.0L / (xRes != 0 ? xRes : 72));
    FBase.d = static_cast<float>(72.0L / (yRes != 0 ? yRes : 72));
}

void TOruDCStack::MarkDirty()
{
    if (FEntries.empty())
        return;
    FEntries.back().FMatrixDirty = 1;
    FEntries.back().FRotationDirty = 1;
}

const TOruMatrix& TOruDCStack::GetMatrix()
{
    TOruDCState& s = Current();
    if (s.FMatrixDirty && !FFixed)
        FMapping = ComputeMatrix(s);
    return FMatrix;
}

// Scales of the window-to-viewport mapping of the isotropic and anisotropic mapping modes,
// applied to m and dev; sets the text aspect and the coordinate precision.
void TOruDCStack::ScaleByExtents(const TOruDCState& s, ld deviceAspect, TOruMatrix& m, TOruMatrix& dev,
                                 TOruPageMapping& mapping)
{
    TOruPoint window = s.FWindowExt;
    if (window.x == 33600 && window.y == 47504)
    {
        // A page-sized extent some producers write in tenths; used at a tenth of its size.
        FExtentDivided = 1;
        window.x = 3360;
        window.y = RoundEven(47504 / 10.0);
    }
    const uint16_t options = FDevice.FSettings.DrawOptions;
    const bool small = (window.x <= 30000 && window.y <= 30000) || (options & doFineCoords) != 0;
    mapping.CoordPrecision = small && (options & doCoarseCoords) == 0 ? 1 : 4;
    // Until a viewport extent record is played the viewport keeps the extent GDI gives it when
    // leaving MM_TEXT, one device unit: producers that set only a window extent of (1, 1) mean
    // one logical unit per device unit.
    const TOruPoint viewport = s.FViewportExtSet ? s.FViewportExt : TOruPoint{1, 1};
    ld sx = 1, sy = 1;
    if (window.x != 0 && viewport.x != 0)
        sx = static_cast<ld>(window.x) / viewport.x;
    if (window.y != 0 && viewport.y != 0)
        sy = static_cast<ld>(window.y) / viewport.y;
    if (s.FMapMode == 7)
    {
        // Isotropic: the same scale on both axes, the coarser one, each axis keeping its direction.
        const ld mag = std::fabs(sx) > std::fabs(sy) ? std::fabs(sx) : std::fabs(sy);
        sx = sx < 0 ? -mag : mag;
        sy = sy < 0 ? -mag : mag;
    }
    if (deviceAspect != 1)
    {
        if (sx * deviceAspect < sy)
            FAspect = sx * deviceAspect / sy;
    }
    else if (sx < sy)
        FAspect = sx / sy;
    m.a = static_cast<float>(m.a / sx);
    dev.a = static_cast<float>(1 / sx);
    m.d = static_cast<float>(m.d / sy);
    dev.d = static_cast<float>(1 / sy);
}

// The window and viewport origins. The viewport origin is in device units: under a fixed
// mapping mode the base scales logical units, so the origin takes the reference device's
// scale instead.
void TOruDCStack::AddOrigins(const TOruDCState& s, TOruMatrix& m, TOruMatrix& dev) const
{
    const ld deviceScaleX = FRefUnitsX > 0 ? static_cast<ld>(FBase.a) * FUnitsX / FRefUnitsX : FBase.a;
    const ld deviceScaleY = FRefUnitsY > 0 ? static_cast<ld>(FBase.d) * FUnitsY / FRefUnitsY : FBase.d;
    m.e = static_cast<float>(static_cast<ld>(s.FViewportOrg.x) * deviceScaleX + m.e -
                             static_cast<ld>(s.FWindowOrg.x) * m.a);
    dev.e = static_cast<float>(s.FViewportOrg.x - static_cast<ld>(s.FWindowOrg.x) * dev.a);
    if (!FYAxisUp)
    {
        m.f = static_cast<float>(static_cast<ld>(s.FViewportOrg.y) * deviceScaleY + m.f -
                                 static_cast<ld>(s.FWindowOrg.y) * m.d);
        dev.f = static_cast<float>(s.FViewportOrg.y - static_cast<ld>(s.FWindowOrg.y) * dev.d);
    }
    else
    {
        m.f = static_cast<float>(static_cast<ld>(s.FWindowOrg.y) * m.d +
                                 static_cast<ld>(s.FViewportOrg.y) * deviceScaleY + m.f);
        dev.f = static_cast<float>(s.FViewportOrg.y + static_cast<ld>(s.FWindowOrg.y) * dev.d);
    }
}

// The world transform in front of the mapping; true when its offset placed the page's y
// reference itself.
bool TOruDCStack::ApplyWorldTransform(const TOruDCState& s, TOruMatrix& m, TOruMatrix& dev,
                                      TOruPageMapping& mapping) const
{
    const TOruMatrix w = FromXForm(s.FXForm);
    const ld tx = static_cast<ld>(w.e) * m.a + m.e;
    const ld ty = static_cast<ld>(w.f) * m.d + m.f;
    m = Multiply(w, m);
    dev = Multiply(w, dev);
    m.e = static_cast<float>(tx);
    if (ty == 0)
        return false;
    m.f = static_cast<float>(ty - FPageHeight);
    mapping.YReference = 0;
    return true;
}

// Page y from the top: taken off the matrix, or kept as the y reference when the axis points up.
void TOruDCStack::PlaceOnPage(TOruMatrix& m, TOruPageMapping& mapping) const
{
    if (FYAxisUp)
    {
        ld scale = RoundTo(m.d, 1000);
        if (scale == 0)                 // a scale below half a thousandth would divide by zero
            scale = 0.001L;
        mapping.YReference = RoundEven(FPageHeight / scale);
        mapping.PageHeightPts = 0;
    }
    else
    {
        m.f = static_cast<float>(static_cast<ld>(m.f) - FPageHeight);
        mapping.PageHeightPts = FPageHeight;
        mapping.YReference = 0;
    }
}

TOruPageMapping TOruDCStack::ComputeMatrix(TOruDCState& s)
{
    TOruPageMapping mapping = FMapping;
    TOruMatrix m = FBase;
    TOruMatrix dev;
    FAspect = 1;
    FYNegative = 0;
    FExtentDivided = 0;

    // Text follows the aspect the reference device realised its fonts for as it follows an
    // anisotropic mapping; it applies while the units are the device's own.
    const ld deviceAspect = DeviceAspect();
    if (s.FMapMode == 7 || s.FMapMode == 8)
        ScaleByExtents(s, deviceAspect, m, dev, mapping);
    else if (deviceAspect != 1)
        FAspect = deviceAspect;
    FYNegative = m.d < 0;
    AddOrigins(s, m, dev);
    const bool yReferenceDone = s.FXFormSet && ApplyWorldTransform(s, m, dev, mapping);
    if (!yReferenceDone)
        PlaceOnPage(m, mapping);
    s.FMatrixDirty = 0;
    s.FRotationDirty = 1;
    if (m.a == 0)
        m.a = 0.001f;
    if (m.d == 0)
        m.d = 0.001f;
    // Scales are kept to four decimals; the residue is what the written matrix leaves out.
    FResidueX = static_cast<ld>(m.a) - RoundTo(m.a, 10000);
    m.a = static_cast<float>(m.a - FResidueX);
    FResidueY = static_cast<ld>(m.d) - RoundTo(m.d, 10000);
    m.d = static_cast<float>(m.d - FResidueY);
    FFlipped = m.d < 0 && m.a >= 0;
    FMatrix = m;
    FDeviceMatrix = dev;
    return mapping;
}

long double TOruDCStack::DeviceAspect() const
{
    if (FGlyphAspect == 1 || FUnitsX != FRefUnitsX || FUnitsY != FRefUnitsY)
        return 1;
    return FGlyphAspect;
}

const TOruMatrix& TOruDCStack::GetTextRotation()
{
    GetMatrix();
    TOruDCState& s = Current();
    if (s.FRotationDirty || FTextRotation.a == 0)
    {
        const int32_t esc = s.FLogFont.Escapement;
        // A page turned, sheared or mirrored across x; a mirror across y alone is the flipped
        // case below, which keeps the glyphs upright too.
        const bool turned = FMatrix.b != 0 || FMatrix.c != 0 || FMatrix.a < 0;
        FMapping.TextUpright = s.FTextUpright && turned;
        if (FMapping.TextUpright)
        {
            FTextRotation = UprightTextRotation(esc);
            FMapping.TextRotated = true;
        }
        else if (esc == 0 && !FFlipped)
        {
            FTextRotation = TOruMatrix();
            FMapping.TextRotated = false;
        }
        else
        {
            const ld angle = static_cast<ld>(esc) / 1800 * 3.14159265358979323846L;
            FTextRotation.a = static_cast<float>(std::cos(angle));
            FTextRotation.b = static_cast<float>(std::sin(angle));
            if (FYNegative || (FFlipped && esc == 2700))
                FTextRotation.c = static_cast<float>(std::sin(angle));
            else
                FTextRotation.c = static_cast<float>(-std::sin(angle));
            FTextRotation.d = static_cast<float>(std::cos(angle));
            FTextRotation.e = FTextRotation.f = 0;
            FMapping.TextRotated = true;
        }
        s.FRotationDirty = 0;
    }
    return FTextRotation;
}

TOruMatrix TOruDCStack::UprightTextRotation(int32_t escapement) const
{
    // The page matrix as written (content y points up): n = [a c; b d].
    const ld na = FMatrix.a, nb = -static_cast<ld>(FMatrix.b), nc = -static_cast<ld>(FMatrix.c), nd = FMatrix.d;
    const ld det = na * nd - nb * nc;
    TOruMatrix r;
    if (det > -1e-12L && det < 1e-12L)
        return r;
    // On the page the glyphs keep the height the transform gives a logical unit upwards and
    // turn by the escapement alone; the text matrix is that frame through the inverse of n.
    const ld scale = std::sqrt(nc * nc + nd * nd);
    const ld angle = static_cast<ld>(escapement) / 1800 * 3.14159265358979323846L;
    const ld ga = scale * FAspect * std::cos(angle), gb = scale * FAspect * std::sin(angle);
    const ld gc = -scale * std::sin(angle), gd = scale * std::cos(angle);
    r.a = static_cast<float>((nd * ga - nc * gb) / det);
    r.b = static_cast<float>((na * gb - nb * ga) / det);
    r.c = static_cast<float>((nd * gc - nc * gd) / det);
    r.d = static_cast<float>((na * gd - nb * gc) / det);
    return r;
}

void TOruDCStack::DeviceToLogical(int32_t& x, int32_t& y)
{
    GetMatrix();
    const TOruMatrix& n = FDeviceMatrix;
    const ld det = static_cast<ld>(n.a) * n.d - static_cast<ld>(n.b) * n.c;
    if (det > -1e-12L && det < 1e-12L)
        return;
    const ld dx = x - static_cast<ld>(n.e);
    const ld dy = y - static_cast<ld>(n.f);
    const int32_t nx = RoundEven(static_cast<double>((n.d * dx - n.c * dy) / det));
    const int32_t ny = RoundEven(static_cast<double>((n.a * dy - n.b * dx) / det));
    x = nx;
    y = ny;
}
