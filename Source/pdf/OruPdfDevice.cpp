// Document device: output, object numbering, pages and the document-level objects.
#include "pdf/OruPdfDevice.h"

#include <algorithm>
#include <cstring>

#include "common/OruError.h"
#include "common/OruNumbers.h"
#include "common/OruScopeExit.h"
#include "common/OruText.h"
#include "images/OruThumbnail.h"
#include "import/OruMergeFile.h"
#include "interactive/OruDestinations.h"
#include "pdf/OruPdfDocument.h"
#include "pdf/OruPdfObjects.h"
#include "pdf/OruPdfStream.h"
#include "pdf/OruSecurity.h"
#include "platform/OruIds.h"
#include "platform/OruPlatform.h"

namespace
{
std::unique_ptr<TOruPDFCatalog> CreatePlainCatalog(TOruPDFDevice& device)
{
    return std::make_unique<TOruPDFCatalog>(&device);
}

}

TOruPDFDevice::TOruPDFDevice(TOruPlatform& platform)
    : TOruGenericPSDevice(platform), FCatalogClass(&CreatePlainCatalog)
{
}

TOruPDFDevice::~TOruPDFDevice()
{
    // An open document is dropped as it is: no trailer is written.
    EndContentOutput();
}

void TOruPDFDevice::EndContentOutput() noexcept
{
    // The content generator writes into the data of FContent; close that before the
    // stream goes away.
    try
    {
        if (TOruGenericPSDevice::CheckOutput())
            EndOutput();
    }
    catch (const TOruError&)
    {
        // Nothing more can be written into a stream that is being dropped.
    }
}

void TOruPDFDevice::WriteLine(std::string_view text)
{
    if (!FDocOpen || !FOutput)
        throw TOruError("Device not open");
    FOutput->Write(text);
    FOutput->Write("\r\n");
}

void TOruPDFDevice::WriteText(std::string_view text)
{
    if (!FDocOpen || !FOutput)
        throw TOruError("Device not open");
    FOutput->Write(text);
}

TOruPDFString& TOruPDFDevice::GetSharedString()
{
    if (!FSharedString)
        FSharedString = std::make_unique<TOruPDFString>(this);
    return *FSharedString;
}

void TOruPDFDevice::CheckPageStarted()
{
    if (!FDocOpen)
        throw TOruError("Device is not open!");
    if (!FPageOpen)
        throw TOruError("Page has not been started!");
}

void TOruPDFDevice::CloseOutput()
{
    FOutput.reset();
}

bool TOruPDFDevice::BeginDoc(int32_t width, int32_t height, int32_t resolution, int32_t)
{
    FDocumentTime = FPlatform.Clock.Now();
    FMetafileError = false;
    FImportAbort = false;
    FImageKeys.clear();
    FPatternKeys.clear();
    FShadingKeys.clear();
    FFormFieldCount = 0;
    FImportedPages = 0;
    FOutlineSkip = 0;
    FBookmarkCharset = 0;
    FOpenedFileName.clear();
    FPendingPages.clear();

    // A document still open is abandoned without its trailer.
    EndContentOutput();
    FDocOpen = false;
    FPageOpen = false;
    FreeDocumentObjects();
    FOutput.reset();
    if (FOutputName.empty() || FSettings.ReadOnly != 0)
        FOutput = std::make_unique<TOruMemoryOutput>();
    else
    {
        FOutput = TOruFileOutput::Create(FOutputName);
        if (!FOutput)
        {
            HostMessage(3, FOutputName);
            throw TOruError("Cannot create file " + FOutputName);
        }
        FOpenedFileName = FOutputName;
    }

    FDocOpen = true;
    FPageOpen = false;
    Reset();

    FDocumentId = FPlatform.Ids.NewDocumentId();

    if (resolution == 0)
        resolution = 72;
    FXRes = resolution;
    FYRes = resolution;
    FDefaultPageWidth = MulDiv(width, 72, resolution);
    FDefaultPageHeight = MulDiv(height, 72, resolution);
    FPageWidth = FDefaultPageWidth;
    FPageHeight = FDefaultPageHeight;

    FCurrentPage.reset();
    FContent = nullptr;

    FXRef.clear();
    FXRef.emplace_back("0000000000 65535 f");

    FCatalog = FCatalogClass(*this);
    FResources = std::make_unique<TOruPDFResource>(this);
    FMergePageCount = 0;
    FContinuedSection = 0;
    const bool merging = !FSettings.MergeFile.empty() && FSettings.MergeMode >= 1 && FSettings.MergeMode <= 5;
    if (merging)
        MergeStep([this] { OpenMergeFile(); });

    if (FSettings.ReadOnly == 0)
        WriteHeader();
    if (merging)
    {
        if (FMerge)
            MergeStep([this] { ImportMergePages(); });
        FMerge.reset();
        if (FCallback)
            FCallback(FCallbackData, 2, FMergePageCount, const_cast<char*>(""));
    }
    return true;
}

template <typename F>
void TOruPDFDevice::MergeStep(F step)
{
    try
    {
        step();
    }
    catch (const TOruError&)
    {
        // Merging ends for this document; the host's setting stays for the next one.
        FMerge.reset();
        HostMessage(6, FSettings.MergeFile);
    }
}

void TOruPDFDevice::WriteHeader()
{
    if (FOutput->Position() == 0)
    {
        if (FForcePdf14 || ((FSettings.SecurityFlags & 0x01) != 0 && FSettings.KeyLength == 1))
            WriteLine("%PDF-1.4");
        else if ((FSettings.DrawOptions & doPdf13) != 0)
            WriteLine("%PDF-1.3");
        else
            WriteLine("%PDF-1.2");
    }
    WriteLine("%\xE2\xE3\xCF\xD3");
    WriteLine("%Quov 270[" + IntToStr(FSettings.DrawOptions) + "]");
    WriteEncryptDictionary();
    BeforeInfo();
    if (!FInfoBlock.DontSaveInfo)
    {
        FInfo = std::make_unique<TOruPDFInfo>(this);
        FInfo->WriteObject();
    }
}

void TOruPDFDevice::BeforeInfo() {}

void TOruPDFDevice::StartPage(int32_t width, int32_t height, int32_t xRes, int32_t yRes, int32_t rotation)
{
    if (FSettings.ReadOnly != 0)
        throw TOruError("PDF Engine in read-only mode!");
    if (!FDocOpen)
        throw TOruError("Device is not open!");
    EndForm();
    if (FPageOpen)
    {
        HostMessage(8, "");
        EndPage();
        OruAssert(false, "Last Page has not been closed!");
    }
    if (xRes == 0)
        xRes = FXRes;
    if (yRes == 0)
        yRes = FYRes;
    // A size that is not positive (a negative resolution, a host size beyond what 32 bits of
    // points hold) would give a media box readers refuse: the page is not started.
    if (xRes < 0 || yRes < 0)
        throw TOruError("Invalid page resolution");
    const int32_t pageWidth = width != 0 ? MulDiv(width, 72, xRes) : FPageWidth;
    const int32_t pageHeight = height != 0 ? MulDiv(height, 72, yRes) : FPageHeight;
    if (pageWidth <= 0 || pageHeight <= 0)
        throw TOruError("Invalid page size");
    FPageOpen = true;
    FCurrentPage = std::make_unique<TOruPDFPage>(this);
    FCurrentPage->FRotation = rotation;
    FPageWidth = pageWidth;
    FPageHeight = pageHeight;
    FXRes = xRes;
    FYRes = yRes;
    FDCStack.FPageLeft = 0;
    FDCStack.FPageHeight = FPageHeight;
    FDCStack.SetResolution(xRes, yRes);
    FDCStack.MarkDirty();
    PrepareThumbnail(rotation == 1 || rotation == 90 || rotation == 270);

    FContent = nullptr;
}

void TOruPDFDevice::EndPage()
{
    if (FOpenForm)
    {
        EndForm();
        return;
    }
    if (FCurrentPage)
    {
        if (FContent)
        {
            EndContentOutput();
            // Blending needs the white of the paper to blend with: GDI's page is white, a
            // PDF page is transparent until painted. It goes under everything the page holds,
            // unless the host asked for white never to be painted.
            TOruPDFStream& first = *FCurrentPage->FContents.front();
            if (FPageBlends && !first.FWritten && (FSettings.DrawOptions & doSkipWhite) == 0)
                first.FData.insert(0, "q 1 g -1 -1 " + IntToStr(static_cast<int64_t>(FPageWidth) + 2) + " " +
                                          IntToStr(static_cast<int64_t>(FPageHeight) + 2) + " re f Q\n");
            if (!FContent->FWritten)
                FContent->WriteStream();
            FContent = nullptr;
        }
        // A thumbnail the host handed over for this page wins over the drawn one.
        if (FSettings.Thumbnails && FThumbnailBitmap)
        {
            if (!FCurrentPage->FThumb)
                FCurrentPage->FThumb = ImageFromBitmapHandle(FThumbnailBitmap->Bitmap(), nullptr, true);
            FThumbnailBitmap->FillWhite();
        }
        FCurrentPage->FHeight = FPageHeight;
        TOruPDFPage& page = *FCurrentPage;
        FCatalog->AddPage(std::move(FCurrentPage));
        page.WriteObject();
    }
    else
        HostMessage(7, "");
    FPageOpen = false;
    FPageBlends = false;
}

void TOruPDFDevice::EndDoc()
{
    if (!FDocOpen)
        throw TOruError("Device not open");
    if (FPageOpen)
    {
        try
        {
            EndPage();
        }
        catch (const TOruError&)
        {
            // A page that fails to end is lost; the document is still finished.
        }
    }
    // Whatever happens while the trailer is written, the document ends here.
    const TOruScopeExit finish([this]() noexcept {
        if (FOutput && !FOutput->IsMemory())
            FOutput.reset();
        FDocOpen = false;
        FPageOpen = false;
        FreeDocumentObjects();
    });
    for (auto& page : FPendingPages)
        FCatalog->AddPage(std::move(page));
    FPendingPages.clear();
    if (FSettings.ReadOnly != 0)
        return;
    // Readers refuse a document without pages, so one empty page of the current size is added.
    if (FCatalog->FPages->FKids.empty())
    {
        HostMessage(11, "The document has no page: an empty page was added");
        StartPage(0, 0, 0, 0, 0);
        EndPage();
    }
    WriteTrailer();
}

void TOruPDFDevice::WriteTrailer()
{
    for (const auto& object : FLateObjects)
        if (!object->FWritten)
            object->WriteObject();
    FResources->WriteObject();
    // Each font stream decides itself whether it is written (Source/fonts).
    for (const auto& stream : FFontStreams)
    {
        stream->BeginData();
        stream->WriteStream();
    }
    FFontStreams.clear();
    WriteDocumentObjects();
    FCatalog->FPages->WriteObject();
    FCatalog->WriteObject();

    const int64_t xrefPosition = OutputPosition();
    const std::string count = IntToStr(static_cast<int64_t>(FXRef.size()));
    WriteXRefTable();
    const std::string id = HexString(std::string_view(reinterpret_cast<const char*>(FDocumentId.data()), FDocumentId.size()));
    WriteLine("trailer\n<<\n/Size " + count);
    WriteLine("/Root " + FCatalog->GetReference());
    WriteLine("/ID[" + id + id + "]");
    if (FInfo)
        WriteLine("/Info " + FInfo->GetReference());
    if (FEncrypt)
        WriteLine("/Encrypt " + FEncrypt->GetReference());
    if (FContinuedSection > 0)
        WriteLine("/Prev " + IntToStr(FContinuedSection));
    WriteLine(">>");
    WriteLine("startxref");
    WriteLine(IntToStr(xrefPosition));
    WriteLine("%%EOF");
}

void TOruPDFDevice::WriteXRefTable()
{
    if (FContinuedSection == 0)
    {
        WriteLine("xref\r\n0 " + IntToStr(static_cast<int64_t>(FXRef.size())));
        for (const std::string& line : FXRef)
            WriteLine(line);
        return;
    }
    // An update section: one subsection for each run of objects this document wrote; the
    // objects of the continued file have empty lines and keep their entries in its table.
    WriteLine("xref");
    for (size_t first = 0; first < FXRef.size();)
    {
        if (FXRef[first].empty())
        {
            ++first;
            continue;
        }
        size_t end = first;
        while (end < FXRef.size() && !FXRef[end].empty())
            ++end;
        WriteLine(IntToStr(static_cast<int64_t>(first)) + " " + IntToStr(static_cast<int64_t>(end - first)));
        for (size_t i = first; i < end; ++i)
            WriteLine(FXRef[i]);
        first = end;
    }
}

void TOruPDFDevice::WriteDocumentObjects() {}

void TOruPDFDevice::FreeDocumentObjects()
{
    // Lists that only point into others go first, then the owners.
    FContent = nullptr;
    FOpenForm = nullptr;
    FDestinations.reset();
    FMerge.reset();
    FLateObjects.clear();
    FFontStreams.clear();
    FPendingPages.clear();
    FCurrentPage.reset();
    FSharedString.reset();
    FCatalog.reset();
    FResources.reset();
    FInfo.reset();
    FEncrypt.reset();
}

bool TOruPDFDevice::BeginPicture(int32_t width, int32_t height, int32_t xRes, int32_t yRes)
{
    if (!FDocOpen || FPageOpen)
        return false;
    if (yRes < xRes)
    {
        height = MulDiv(height, xRes, yRes);
        yRes = xRes;
    }
    else if (xRes < yRes)
    {
        width = MulDiv(width, yRes, xRes);
        xRes = yRes;
    }
    StartPage(width, height, xRes, yRes, 0);
    return true;
}

void TOruPDFDevice::EndPicture(bool pageStarted)
{
    if (pageStarted)
        EndPage();
}

bool TOruPDFDevice::CheckOutput()
{
    if (!FCurrentPage)
        return FContent != nullptr;
    if (!FContent)
    {
        auto stream = std::make_unique<TOruPDFStream>(this, 'T');
        FContent = stream.get();
        FCurrentPage->AddContent(std::move(stream));
        FContent->BeginData();
        StartOutput(FContent->FData);
    }
    return true;
}

int32_t TOruPDFDevice::CopyOutput(int32_t limit, void* buffer)
{
    if (!FOutput)
        return 0;
    const int64_t size64 = FOutput->Size();
    const int32_t size = size64 > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size64);
    if (!buffer)
        return size;
    // A positive limit is the size of the host's buffer: never write past it.
    const int32_t count = limit > 0 ? std::min(limit, size) : size;
    FOutput->ReadAt(0, static_cast<char*>(buffer), static_cast<size_t>(count));
    return std::max(size, limit);
}

void TOruPDFDevice::SaveOutput(const std::string& fileName)
{
    if (!FOutput)
        return;
    if (FOutput->IsMemory())
    {
        if (FSettings.ReadOnly != 0)
            return;
    }
    else if (SameTextAscii(fileName, FOpenedFileName))
        return;
    std::unique_ptr<TOruFileOutput> file = TOruFileOutput::Create(fileName);
    if (!file)
    {
        HostMessage(3, fileName);
        throw TOruError("Cannot create file " + fileName);
    }
    char block[1024];
    int64_t offset = 0;
    for (;;)
    {
        const size_t n = FOutput->ReadAt(offset, block, sizeof block);
        file->Write(std::string_view(block, n));
        offset += static_cast<int64_t>(n);
        if (n < sizeof block)
            break;
    }
}
