// Form XObjects of the document device: recorded like a page, placed by name.
#include <cmath>

#include "common/OruError.h"
#include "common/OruNumbers.h"
#include "common/OruPdfText.h"
#include "common/OruScopeExit.h"
#include "images/OruImages.h"
#include "common/OruText.h"
#include "images/OruPdfForm.h"
#include "pdf/OruPdfDev.h"

namespace
{
// The value a matrix number stands for once written with three decimals.
double WrittenMatrixValue(double value)
{
    return static_cast<double>(RoundEven64(static_cast<long double>(value) * 1000)) / 1000;
}

// PDF matrices [a b c d e f] map a point p to p x M; Product(m, n) applies m, then n.
struct TAffine
{
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

TAffine Product(const TAffine& m, const TAffine& n)
{
    return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c,
            m.c * n.b + m.d * n.d, m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f};
}

bool Invert(const TAffine& m, TAffine& inverse)
{
    const double det = m.a * m.d - m.b * m.c;
    if (det > -1e-12 && det < 1e-12)
        return false;
    inverse.a = m.d / det;
    inverse.b = -m.b / det;
    inverse.c = -m.c / det;
    inverse.d = m.a / det;
    inverse.e = -m.e * inverse.a - m.f * inverse.c;
    inverse.f = -m.e * inverse.b - m.f * inverse.d;
    return true;
}

void WriteAffine(TOruPDFDeviceWorkBuffer& b, const TAffine& m)
{
    const double values[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
    b.WriteFloats(values, 5);
    b.WriteText(" cm ");
}
}

TOruPDFStream& TOruPDFDevice::CreateForm(const std::string& name, int32_t width, const std::string& bbox,
                                         const std::string& resources, int32_t resObject, int32_t yRes, int32_t xRes,
                                         int32_t height)
{
    OruAssert(FResources != nullptr, "Device is not open!");
    if (xRes <= 0)
        xRes = 72;
    if (yRes <= 0)
        yRes = 72;
    auto stream = std::make_unique<TOruPDFForm>(this, 'T');
    stream->FResourceName =
        name.empty() ? "orut" + IntToStr(static_cast<int64_t>(FResources->FXObjects.size()) + 1) : PdfNameBody(name);
    std::string res = resources;
    if (res.empty())
        res = resObject != 0 ? IntToStr(resObject) + " 0 R" : FResources->GetReference();
    const std::string box = bbox.empty() ? "[ 0 0 " + IntToStr(width) + " " + IntToStr(height) + "]" : bbox;
    // The area is the one the box gives: its width and height from the origin.
    stream->FWidth = width;
    stream->FHeight = height;
    stream->FScaleX = WrittenMatrixValue(xRes / 72.0);
    stream->FScaleY = WrittenMatrixValue(yRes / 72.0);
    stream->FExtraEntries = "\n/Type/XObject/Subtype/Form/FormType 1\n/Matrix [" + FormMatrixNumber(xRes / 72.0) +
                            " 0 0 " + FormMatrixNumber(yRes / 72.0) + " 0 0]" + "\n" + "/BBox " + box + "\n" +
                            "/Resources " + res + "\n";
    const std::string key = stream->FResourceName;
    TOruPDFStream& form = AddXObject(key, std::move(stream));
    form.BeginData();
    return form;
}

void TOruPDFDevice::BeginForm(const std::string& name, int32_t width, int32_t height, int32_t xRes, int32_t yRes,
                              int32_t)
{
    if (FOpenForm)
        EndForm();
    if (xRes <= 0)
        xRes = FXRes > 0 ? FXRes : 72;
    if (yRes <= 0)
        yRes = FYRes > 0 ? FYRes : 72;
    if (FPageOpen || FCurrentPage || FContent)
        throw TOruError("Stream is active - XForm may not be created!");
    if (!FDocOpen || !FResources)
        throw TOruError("Device is not open!");
    FFormSavedWidth = FPageWidth;
    FFormSavedHeight = FPageHeight;
    FFormSavedXRes = FXRes;
    FFormSavedYRes = FYRes;
    FPageWidth = MulDiv(width, 72, xRes);
    FPageHeight = MulDiv(height, 72, yRes);
    FXRes = xRes;
    FYRes = yRes;
    // The drawing is recorded in points, like a page of the form's size, so the form's
    // box is that size in points.
    auto& form = static_cast<TOruPDFForm&>(CreateForm(
        name, width, "[ 0 0 " + IntToStr(FPageWidth) + " " + IntToStr(FPageHeight) + "]", "", 0, yRes, xRes, height));
    form.FWidth = FPageWidth;
    form.FHeight = FPageHeight;
    FOpenForm = &form;
    FContent = &form;
    FPageOpen = true;
    // Drawing starts afresh, with the context state of a page of the form's size.
    Reset();
    FDCStack.FPageLeft = 0;
    FDCStack.FPageHeight = FPageHeight;
    FDCStack.SetResolution(xRes, yRes);
    FDCStack.MarkDirty();
    FPageMatrixDirty = true;
    StartOutput(form.FData);
}

void TOruPDFDevice::EndForm()
{
    if (!FOpenForm)
        return;
    TOruPDFStream& form = *FOpenForm;
    FContent = &form;
    if (TOruGenericPSDevice::CheckOutput())
        EndOutput();
    FOpenForm = nullptr;
    FContent = nullptr;
    FPageOpen = false;
    // The pages that follow have the size and resolutions they had before the form.
    FPageWidth = FFormSavedWidth;
    FPageHeight = FFormSavedHeight;
    FXRes = FFormSavedXRes;
    FYRes = FFormSavedYRes;
    if (!form.FWritten)
        form.WriteStream();
}

void TOruPDFDevice::DrawXObject(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h, int32_t)
{
    if (!FResources || !CheckOutput())
        return;
    const auto find = [this](const std::string& wanted, std::string& placed) -> const TOruPDFStream* {
        const std::string body = PdfNameBody(wanted);
        const auto& list = FResources->FXObjects;
        for (size_t i = 0; i < list.size(); ++i)
        {
            const TOruPDFStream& item = *list[i].second;
            const std::string own =
                item.FResourceName.empty() ? "orut" + IntToStr(static_cast<int64_t>(i) + 1) : item.FResourceName;
            if (SameTextAscii(own, body))
            {
                placed = own;
                return &item;
            }
        }
        return nullptr;
    };
    std::string placed;
    const TOruPDFStream* found = find(name, placed);
    if (!found || InPathBracket())
        return;                         // a reference to no resource would only make readers complain

    ++FXObjectDepth;
    const TOruScopeExit depth([this]() noexcept { --FXObjectDepth; });
    BeginGraphics();
    TOruPDFDeviceWorkBuffer& b = *FBuffer;
    // What is in force in the content is undone, so the rectangle is in the content's own
    // coordinates (points, y up from the bottom) whatever the drawing's mapping.
    const TOruMatrix& m = WrittenState().FMatrix;
    TAffine undo;
    if (!Invert({m.a, m.b, m.c, m.d, m.e, m.f}, undo))
        return;

    // One linked XObject is placed with it; a link of the linked one is not followed.
    for (int link = 0; link < 2 && found; ++link)
    {
        const auto* form = dynamic_cast<const TOruPDFForm*>(found);
        // A form's area, or an image's unit square, goes to the rectangle; a form never
        // draws itself.
        double left = 0, bottom = 0, width = 1, height = 1, scaleX = 1, scaleY = 1;
        if (form)
        {
            left = form->FLeft;
            bottom = form->FBottom;
            width = form->FWidth;
            height = form->FHeight;
            scaleX = form->FScaleX;
            scaleY = form->FScaleY;
        }
        const double targetW = w != 0 || !form ? w : width;
        const double targetH = h != 0 || !form ? h : height;
        if (found != FOpenForm && width != 0 && height != 0 && targetW != 0 && targetH != 0 && scaleX != 0 &&
            scaleY != 0)
        {
            TAffine area;
            area.a = targetW / width;
            area.d = targetH / height;
            area.e = x - left * area.a;
            area.f = static_cast<double>(FPageHeight) - y - targetH - bottom * area.d;   // never in 32 bits
            b.WriteText(" q ");
            WriteAffine(b, Product(area, undo));
            if (scaleX != 1 || scaleY != 1)
            {
                TAffine matrix;
                matrix.a = 1 / scaleX;
                matrix.d = 1 / scaleY;
                WriteAffine(b, matrix);     // the form's own matrix, undone
            }
            b.WriteText("/" + placed + " Do Q" + "\n");
        }
        found = found->FLinkedXObject.empty() ? nullptr : find(found->FLinkedXObject, placed);
    }
}
