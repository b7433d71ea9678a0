// Form XObjects of the document device: recorded like a page, placed by name.
#include "common/OruError.h"
#include "common/OruNumbers.h"
#include "common/OruScopeExit.h"
#include "images/OruImages.h"
#include "pdf/OruPdfDev.h"

namespace
{
bool SameNameAscii(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}
}

TOruPDFStream& TOruPDFDevice::CreateForm(const std::string& name, int32_t width, const std::string& bbox,
                                         const std::string& resources, int32_t resObject, int32_t yRes, int32_t xRes,
                                         int32_t height)
{
    OruAssert(FResources != nullptr, "Device is not open!");
    if (xRes == 0)
        xRes = 72;
    if (yRes == 0)
        yRes = 72;
    auto stream = std::make_unique<TOruPDFStream>(this, 'T');
    stream->FResourceName =
        name.empty() ? "orut" + IntToStr(static_cast<int64_t>(FResources->FXObjects.size()) + 1) : name;
    std::string res = resources;
    if (res.empty())
        res = resObject != 0 ? IntToStr(resObject) + " 0 R" : FResources->GetReference();
    const std::string box = bbox.empty() ? "[ 0 0 " + IntToStr(width) + " " + IntToStr(height) + "]" : bbox;
    stream->FWidthPts = MulDiv(width, 72, xRes);
    stream->FHeightPts = MulDiv(height, 72, yRes);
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
    if (xRes == 0)
        xRes = FXRes;
    if (yRes == 0)
        yRes = FYRes;
    if (FPageOpen || FCurrentPage || FContent)
        throw TOruError("Stream is active - XForm may not be created!");
    if (!FDocOpen || !FResources)
        throw TOruError("Device is not open!");
    FPageWidth = MulDiv(width, 72, xRes);
    FPageHeight = MulDiv(height, 72, yRes);
    FXRes = xRes;
    FYRes = yRes;
    TOruPDFStream& form = CreateForm(name, width, "", "", 0, yRes, xRes, height);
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
    if (!form.FWritten)
        form.WriteStream();
}

void TOruPDFDevice::DrawXObject(const std::string& name, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    if (!FResources || !CheckOutput())
        return;
    ++FXObjectDepth;
    const TOruScopeExit depth([this]() noexcept { --FXObjectDepth; });
    BeginGraphics();
    TOruPDFDeviceWorkBuffer& b = *FBuffer;

    std::string next = name;
    for (int link = 0; link < 2 && !next.empty(); ++link)
    {
        const TOruPDFStream* found = nullptr;
        size_t index = 0;
        for (size_t i = 0; i < FResources->FXObjects.size() && !found; ++i)
        {
            const TOruPDFStream& x = *FResources->FXObjects[i].second;
            const std::string own = x.FResourceName.empty() ? "orut" + IntToStr(static_cast<int64_t>(i) + 1) : x.FResourceName;
            if (SameNameAscii(own, next))
            {
                found = &x;
                index = i;
            }
        }
        std::string placed = next;
        if (found && !found->FResourceName.empty())
            placed = found->FResourceName;
        else if (found)
            placed = "orut" + IntToStr(static_cast<int64_t>(index) + 1);
        if (found && found->FUndoScaling)
        {
            // The form brings its own scale: the one of the drawing in force is undone.
            const TOruMatrix& m = FDCStack.GetMatrix();
            b.WriteText(" q ");
            b.WriteFloat(m.a != 0 ? 1.0 / m.a : 1.0);
            b.WriteText("0 0 ");
            b.WriteFloat(m.d != 0 ? 1.0 / m.d : 1.0);
            b.WriteText("0 0 cm /" + placed + " Do Q" + "\n");
        }
        else if (found && found->FHeightPts != 0)
            b.WriteText(" q 1 0 0 1 0 " + IntToStr(found->FHeightPts - FPageHeight) + " " + "cm /" + placed +
                        " Do Q" + "\n");
        else
            b.WriteText("/" + placed + " Do" + "\n");
        // One linked XObject is placed with it; a link of the linked one is not followed.
        next = found ? found->FLinkedXObject : std::string();
    }
}
