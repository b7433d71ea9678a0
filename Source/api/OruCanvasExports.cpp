// Exported canvases and ORUPDF_ProcessPDF: a Linux host has no device context, so the
// library issues canvas handles that page content is drawn on.
#include <algorithm>
#include <exception>
#include <string_view>

#include "Quov200A.h"
#include "platform/OruCanvas.h"
#include "platform/OruFontServices.h"
#include "platform/OruPlatform.h"
#include "render/QuovRead.h"

namespace
{
TOruPixelCanvas* FindCanvas(uint32_t handle)
{
    auto* object = static_cast<TOruCanvasHandle*>(TOruHandles::Instance().Find(handle, hkCanvas));
    return object ? &object->Canvas() : nullptr;
}

void ClearBuffer(char* buffer, int32_t capacity)
{
    if (buffer && capacity > 0)
        buffer[0] = '\0';
}
}

extern "C" {

ORUPDF_API uint32_t ORUPDF_CALL ORUPDF_CreateCanvas(int32_t Width, int32_t Height)
{
    try
    {
        std::unique_ptr<TOruPixelCanvas> canvas = OruCreatePixelCanvas(Width, Height, OruLinuxPlatform().Fonts);
        return canvas ? TOruHandles::Instance().Add(hkCanvas, std::make_unique<TOruCanvasHandle>(std::move(canvas)))
                      : 0;
    }
    catch (const std::exception&)
    {
        return 0;                       // out of memory: no handle
    }
}

ORUPDF_API TOruBool ORUPDF_CALL ORUPDF_SaveCanvasPNG(uint32_t Canvas, const char* FileName)
{
    TOruPixelCanvas* canvas = FindCanvas(Canvas);
    if (!canvas || !FileName || !*FileName)
        return 0;
    try
    {
        return canvas->SavePng(FileName) ? 1 : 0;
    }
    catch (const std::exception&)
    {
        return 0;
    }
}

ORUPDF_API int32_t ORUPDF_CALL ORUPDF_GetCanvasPixels(uint32_t Canvas, uint32_t* Pixels, int32_t Count)
{
    TOruPixelCanvas* canvas = FindCanvas(Canvas);
    if (!canvas)
        return 0;
    const int32_t total = canvas->Width() * canvas->Height();     // at most kOruMaxCanvasPixels
    if (!Pixels || Count < total)
        return total;
    try
    {
        canvas->ReadPixels(Pixels);
        return total;
    }
    catch (const std::exception&)
    {
        return 0;
    }
}

ORUPDF_API TOruBool ORUPDF_CALL ORUPDF_DeleteCanvas(uint32_t Canvas)
{
    return TOruHandles::Instance().Remove(Canvas, hkCanvas) ? 1 : 0;
}

ORUPDF_API int32_t ORUPDF_CALL ORUPDF_ProcessPDF(const TOruImportRecord* Source, char* Buffer, int32_t Capacity,
                                                 uint32_t DC, int32_t Resolution)
{
    if (!Source)
        return 0;
    ClearBuffer(Buffer, Capacity);
    TQuovRunSetup setup;
    if (DC != 0)
    {
        setup.Canvas = FindCanvas(DC);
        if (!setup.Canvas)
            return 0;                   // not a live canvas: nothing to draw on
    }
    setup.Buffer = Buffer;
    setup.Capacity = Capacity;
    setup.PageHeight = Source->PageHeight;
    setup.Resolution = Resolution > 0 ? Resolution : 72;
    const std::string_view content =
        Source->Content && Source->Size > 0 ? std::string_view(Source->Content, static_cast<size_t>(Source->Size))
                                            : std::string_view();
    try
    {
        TQuovDrawInterface interpreter;
        return interpreter.Process(content, setup);
    }
    catch (const std::exception&)
    {
        return ORUPDF_ACTION_ERROR;     // "PDF Error" or out of memory; the text so far stays
    }
}

}
