// Exported canvases and ORUPDF_ProcessPDF: a Linux host has no device context, so the
// library issues canvas handles that page content is drawn on.
#include <algorithm>
#include <exception>
#include <string_view>

#include "Quov200A.h"
#include "platform/OruCanvas.h"
#include "platform/OruFontServices.h"
#include "platform/OruPlatform.h"
#include "render/QuovPageResources.h"
#include "render/QuovRead.h"

namespace
{
// Issues numbered handles for pixel canvases and opened PDF files, and runs page content through
// the interpreter to fill a text buffer, a canvas or both. A host opens a file, has
// ORUPDF_GetPDFPage fill an import record, passes that record to ORUPDF_ProcessPDF with an
// optional canvas number, and then saves the canvas or reads its pixels. The objects live in the
// shared TOruHandles table and are looked up by number and kind on each use. The record borrows
// its content from the file handle, so the file must stay open while the record is in use.
TOruPixelCanvas* FindCanvas(uint32_t handle)
{
    auto* object = static_cast<TOruCanvasHandle*>(TOruHandles::Instance().Find(handle, hkCanvas));
    return object ? &object->Canvas() : nullptr;
}

TQuovPdfFileHandle* FindPdfFile(uint32_t handle)
{
    return static_cast<TQuovPdfFileHandle*>(TOruHandles::Instance().Find(handle, hkPdfFile));
}

void ClearBuffer(char* buffer, int32_t capacity)
{
    // The capacity is tested as well, since with a capacity of 0 even the terminator would not
    // fit.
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
        // A canvas that could not be made comes back as null and is reported as handle 0, without
        // an entry in the table.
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
    // With no array, or one too small, nothing is written and the needed count is returned. A host
    // can ask first and then allocate: a canvas of 100 by 50 answers 5000.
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
    // Cleared before the handle lookups, so a call that stops at an unknown canvas leaves an empty
    // text rather than old contents.
    ClearBuffer(Buffer, Capacity);
    TQuovRunSetup setup;
    if (DC != 0)
    {
        setup.Canvas = FindCanvas(DC);
        if (!setup.Canvas)
            return 0;                   // not a live canvas: nothing to draw on
    }
    // A page handed out by ORUPDF_GetPDFPage brings its fonts while it is the file's current
    // page; a page handed to the host while a merge file is read brings them during the callback.
    std::unique_ptr<TQuovPageResources> imported;
    TQuovPdfFileHandle* file = Source->File != 0 ? FindPdfFile(Source->File) : nullptr;
    // SelectedPage counts from 0 and PageNumber from 1. The content pointer must also be the
    // file's current one, so a record taken before another page was selected does not get the
    // wrong page's fonts.
    if (file && file->SelectedPage() == Source->PageNumber - 1 && Source->Content == file->Content().data())
        setup.Resources = file->Resources();
    else if (Source->File != 0)
    {
        const auto* page = static_cast<const TOruImportedPage*>(TOruHandles::Instance().Find(Source->File, hkImportedPage));
        if (page)
        {
            try
            {
                imported = std::make_unique<TQuovPageResources>(page->Source.Resources(page->Index));
                setup.Resources = imported.get();
            }
            catch (const std::exception&)
            {
                // Resources that cannot be read: the page's codes read as WinAnsi.
            }
        }
    }
    setup.Buffer = Buffer;
    setup.Capacity = Capacity;
    setup.PageHeight = Source->PageHeight;
    // A resolution of zero or below is replaced by 72.
    setup.Resolution = Resolution > 0 ? Resolution : 72;
    // Size is signed, and a negative value would turn into a huge length when cast. Null content
    // or a size of zero or below is processed as an empty page instead.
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

ORUPDF_API uint32_t ORUPDF_CALL ORUPDF_OpenPDFFile(const char* FileName, const char* Password)
{
    if (!FileName || !*FileName)
        return 0;
    try
    {
        return TOruHandles::Instance().Add(
            hkPdfFile, std::make_unique<TQuovPdfFileHandle>(TOruPdfSource::OpenFile(FileName, Password ? Password : "")));
    }
    catch (const std::exception&)
    {
        return 0;                       // missing, unreadable or locked: no handle
    }
}

ORUPDF_API int32_t ORUPDF_CALL ORUPDF_PDFPageCount(uint32_t File)
{
    TQuovPdfFileHandle* file = FindPdfFile(File);
    return file ? file->Source().PageCount() : 0;
}

ORUPDF_API TOruBool ORUPDF_CALL ORUPDF_GetPDFPage(uint32_t File, int32_t Page, TOruImportRecord* Record)
{
    TQuovPdfFileHandle* file = FindPdfFile(File);
    // Pages count from 1 for the host: with three pages, 1 to 3 pass and become the indexes 0 to 2
    // below.
    if (!file || !Record || Page < 1 || Page > file->Source().PageCount())
        return 0;
    try
    {
        // This makes the page the file's current one, which ORUPDF_ProcessPDF later checks before
        // it uses the file's resources.
        file->SelectPage(Page - 1);
        const TOruPdfBox box = file->Source().MediaBox(Page - 1);
        // The record's Size is a 32-bit signed field. Larger content is refused before the record
        // is written, so the host's record keeps its old values.
        if (file->Content().size() > static_cast<size_t>(INT32_MAX))
            return 0;
        *Record = TOruImportRecord{};
        Record->Size = static_cast<int32_t>(file->Content().size());
        Record->PageNumber = Page;
        Record->File = File;
        Record->One = 1;
        Record->PageWidth = static_cast<float>(box.Width());
        Record->PageHeight = static_cast<float>(box.Height());
        Record->Content = file->Content().data();
        return 1;
    }
    catch (const std::exception&)
    {
        return 0;                       // content that cannot be decoded
    }
}

ORUPDF_API TOruBool ORUPDF_CALL ORUPDF_ClosePDFFile(uint32_t File)
{
    return TOruHandles::Instance().Remove(File, hkPdfFile) ? 1 : 0;
}

}
