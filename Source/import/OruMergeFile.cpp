// The merge file of a document: continued, imported as forms, or handed to the host.
#include "import/OruMergeFile.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <fstream>
#include <iterator>

#include "Quov200A.h"
#include "common/OruError.h"
#include "common/OruNumbers.h"
#include "common/OruScopeExit.h"
#include "common/OruText.h"
#include "images/OruImages.h"
#include "images/OruPdfForm.h"
#include "import/OruClassicXref.h"
#include "pdf/OruPdfDevice.h"
#include "pdf/OruPdfDocument.h"

namespace
{
std::string ReadWholeFile(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw TOruError("Cannot open file " + fileName);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int32_t RoundedPoints(double value)
{
    if (!(value > -1e9 && value < 1e9))
        return 0;
    return static_cast<int32_t>(RoundEven64(static_cast<long double>(value)));
}

// A one-page-tree file that carries only the output's encryption dictionary and identifier,
// from which libqpdf takes the parameters to encrypt a rewritten merge file with.
std::string EncryptionModel(const std::string& dictionary, const std::string& id)
{
    const std::string objects[] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
                                   "<<" + dictionary + ">>"};
    std::string pdf = "%PDF-1.4\n";
    std::string xref = "xref\n0 4\n0000000000 65535 f \n";
    for (int i = 0; i < 3; ++i)
    {
        xref += XRefEntry(static_cast<int64_t>(pdf.size())) + " \n";
        pdf += IntToStr(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::string start = IntToStr(static_cast<int64_t>(pdf.size()));
    return pdf + xref + "trailer\n<< /Size 4 /Root 1 0 R /Encrypt 3 0 R /ID [" + id + id + "] >>\nstartxref\n" +
           start + "\n%%EOF\n";
}

// A rotated page is shown turned clockwise; its form turns the same way through its
// matrix, which maps the box onto (0, 0) to the shown width and height.
void TurnLikeThePage(TOruPDFForm& form, const TOruPdfBox& box, int32_t rotation)
{
    double m[6];
    switch (rotation)
    {
    case 90: m[0] = 0, m[1] = -1, m[2] = 1, m[3] = 0, m[4] = -box.Bottom, m[5] = box.Right; break;
    case 180: m[0] = -1, m[1] = 0, m[2] = 0, m[3] = -1, m[4] = box.Right, m[5] = box.Top; break;
    case 270: m[0] = 0, m[1] = 1, m[2] = -1, m[3] = 0, m[4] = box.Top, m[5] = -box.Left; break;
    default: return;
    }
    std::string matrix = "/Matrix [";
    for (int i = 0; i < 6; ++i)
        matrix += (i ? " " : "") + FormMatrixNumber(m[i]);
    const size_t at = form.FExtraEntries.find("/Matrix [");
    const size_t end = form.FExtraEntries.find(']', at);
    OruAssert(at != std::string::npos && end != std::string::npos, "Form has no matrix");
    form.FExtraEntries.replace(at, end + 1 - at, matrix + "]");
    // Placement works on the shown area, which the matrix has moved to the origin.
    form.FLeft = 0;
    form.FBottom = 0;
    form.FWidth = rotation == 180 ? box.Width() : box.Height();
    form.FHeight = rotation == 180 ? box.Height() : box.Width();
    form.FScaleX = 1;
    form.FScaleY = 1;
}

// Page boxes in real numbers, as forms write them.
std::string BoxText(const TOruPdfBox& box)
{
    return "[" + FormMatrixNumber(box.Left) + " " + FormMatrixNumber(box.Bottom) + " " + FormMatrixNumber(box.Right) +
           " " + FormMatrixNumber(box.Top) + "]";
}
}

void TOruPDFDevice::OpenMergeFile()
{
    FMerge = std::make_unique<TOruMergeFile>(*this);
    FMerge->Open();
}

void TOruPDFDevice::ImportMergePages()
{
    FMerge->ImportPages();
}

TOruMergeFile::TOruMergeFile(TOruPDFDevice& device) : FDevice(device) {}

TOruMergeFile::~TOruMergeFile() = default;

bool TOruMergeFile::Continues() const
{
    const int32_t mode = FDevice.FSettings.MergeMode;
    return FDevice.FSettings.ReadOnly == 0 && (mode == 1 || mode == 4 || mode == 5);
}

void TOruMergeFile::Open()
{
    if (Continues())
        OpenContinued();
    else
    {
        FSource = TOruPdfSource::OpenFile(FDevice.FSettings.MergeFile, FDevice.FSettings.MergePassword);
        FCopier = std::make_unique<TOruObjectCopier>(FDevice, *FSource, true);
    }
}

void TOruMergeFile::OpenContinued()
{
    const std::string& name = FDevice.FSettings.MergeFile;
    FSource = TOruPdfSource::OpenMemory(ReadWholeFile(name), FDevice.FSettings.MergePassword, name);
    TOruClassicXref xref = CheckClassicXref(FSource->Bytes());
    const bool encrypt = (FDevice.FSettings.SecurityFlags & 0x01) != 0;
    if (!xref.Plain || FSource->IsEncrypted() || encrypt)
    {
        // libqpdf writes classic tables, so the rewritten file is plain.
        std::string rewritten = RewrittenAsClassic(*FSource);
        FSource.reset();
        FSource = TOruPdfSource::OpenMemory(std::move(rewritten), encrypt ? FDevice.FSettings.UserPassword : std::string(), name);
        xref = CheckClassicXref(FSource->Bytes());
        OruAssert(xref.Plain, "Rewritten merge file is not plain");
    }
    // Nothing is written until the whole update is known: the new page tree is the first
    // object numbered after the file's own.
    FCopier = std::make_unique<TOruObjectCopier>(FDevice, *FSource, false);
    PreparePageTree(xref.Size);
    CommitContinued(xref.LastSection, xref.Size);
}

std::string TOruMergeFile::RewrittenAsClassic(const TOruPdfSource& source)
{
    try
    {
        QPDFWriter writer(source.Qpdf());
        writer.setOutputMemory();
        writer.setObjectStreamMode(qpdf_o_disable);
        writer.setPreserveEncryption(false);
        std::unique_ptr<QPDF> model;
        std::string modelBytes;
        if ((FDevice.FSettings.SecurityFlags & 0x01) != 0)
        {
            // The output's dictionary and identifier, so the update section's objects and
            // the rewritten ones share one key.
            FDevice.PrepareEncryptDictionary();
            const std::string_view id(reinterpret_cast<const char*>(FDevice.FDocumentId.data()),
                                      FDevice.FDocumentId.size());
            modelBytes = EncryptionModel(FDevice.EncryptDictionaryText(), HexString(id));
            model = std::make_unique<QPDF>();
            model->setSuppressWarnings(true);
            model->processMemoryFile("encryption", modelBytes.data(), modelBytes.size(),
                                     FDevice.FSettings.UserPassword.c_str());
            writer.copyEncryptionParameters(*model);
        }
        writer.write();
        // The writer hands the buffer over to its caller.
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    }
    catch (const TOruError&)
    {
        throw;
    }
    catch (const std::exception&)
    {
        throw TOruError("Invalid File");
    }
}

void TOruMergeFile::PreparePageTree(int32_t treeNumber)
{
    const std::string parent = IntToStr(treeNumber) + " 0 R";
    const int32_t mode = FDevice.FSettings.MergeMode;
    try
    {
        // With its pages the document keeps what its catalog says about them and about the
        // whole; the new catalog is the object after the new page tree.
        const TOruPdfObject catalog = FSource->Trailer().Get("/Root");
        for (const char* key : {"/Outlines", "/Names", "/Dests", "/PageLabels", "/PageLayout", "/ViewerPreferences",
                                "/Metadata", "/Lang", "/MarkInfo", "/StructTreeRoot"})
        {
            const TOruPdfObject value = catalog.Get(key);
            if ((mode == 1 || mode == 4) && !value.IsNull())
                FCatalogEntries.emplace_back(key, FCopier->EntryText(value, treeNumber + 1));
        }
        if (mode == 1)
        {
            // Each page joins the new tree: it names its new parent and carries what it
            // inherited from the old one.
            for (int32_t i = 0; i < FSource->PageCount(); ++i)
            {
                const TOruPdfObject page = FSource->Page(i);
                const int32_t number = page.ObjectNumber();
                OruAssert(number > 0 && number < treeNumber, "Page is not an object");
                std::vector<std::pair<std::string, std::string>> entries = {{"/Parent", parent}};
                for (const char* key : {"/Resources", "/MediaBox", "/CropBox", "/Rotate"})
                {
                    const TOruPdfObject inherited = FSource->Inherited(i, key);
                    if (page.Get(key).IsNull() && !inherited.IsNull())
                        entries.emplace_back(key, FCopier->EntryText(inherited, number));
                }
                FReplaced.emplace_back(number, FCopier->ReplacedText(page, entries));
                FKidPages.emplace_back(page.ObjectNumber(), RoundedPoints(FSource->MediaBox(i).Height()));
            }
        }
        else if (mode == 4)
        {
            // The old tree becomes one kid of the new one; it keeps its own box, since the
            // new tree's box would otherwise be inherited by its pages.
            const TOruPdfObject root = FSource->Trailer().Get("/Root").Get("/Pages");
            FRootPagesNumber = root.ObjectNumber();
            if (FRootPagesNumber <= 0 || FRootPagesNumber >= treeNumber)
                throw TOruError("Invalid File");
            std::vector<std::pair<std::string, std::string>> entries = {{"/Parent", parent}};
            if (root.Get("/MediaBox").IsNull())
                entries.emplace_back("/MediaBox", "[0 0 612 792]");
            FReplaced.emplace_back(FRootPagesNumber, FCopier->ReplacedText(root, entries));
        }
    }
    catch (const TOruError&)
    {
        throw;
    }
    catch (const std::exception&)
    {
        throw TOruError("Invalid File");
    }
}

void TOruMergeFile::CommitContinued(int64_t lastSection, int32_t size)
{
    const std::string& bytes = FSource->Bytes();
    FDevice.FOutput->Write(bytes);
    if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r')
        FDevice.FOutput->Write("\r\n");
    // The file's objects keep their entries in its own table.
    FDevice.FXRef.assign(static_cast<size_t>(size), std::string());
    FDevice.FXRef[0] = "0000000000 65535 f";
    FDevice.FContinuedSection = lastSection;
    OruAssert(FDevice.FCatalog->FPages->GetObjectNumber() == size, "Page tree is not the first new object");
    OruAssert(FDevice.FCatalog->GetObjectNumber() == size + 1, "Catalog is not the second new object");
    FDevice.FCatalog->FContinuedEntries = std::move(FCatalogEntries);
    for (const auto& [number, text] : FReplaced)
        FCopier->WriteObjectText(number, text);

    FDevice.FMergePageCount = FSource->PageCount();
    for (const auto& [number, height] : FKidPages)
        FDevice.FCatalog->AddPage(PagePlaceholder(number, height, 1));
    if (FRootPagesNumber > 0)
        FDevice.FPendingPages.push_back(PagePlaceholder(FRootPagesNumber, 0, FSource->PageCount()));
}

std::unique_ptr<TOruPDFPage> TOruMergeFile::PagePlaceholder(int32_t number, int32_t height, int32_t leaves)
{
    // The object itself is in the continued file.
    auto page = std::make_unique<TOruPDFPage>(&FDevice);
    page->FObjectNumber = number;
    page->FNumbered = true;
    page->FWritten = true;
    page->FHeight = height;
    page->FLeafCount = leaves;
    return page;
}

void TOruMergeFile::ImportPages()
{
    if (Continues())
        return;
    for (int32_t i = 0; i < FSource->PageCount() && !FDevice.FImportAbort; ++i)
        ImportPage(i);
}

void TOruMergeFile::ImportPage(int32_t index)
{
    const int32_t number = ++FDevice.FMergePageCount;
    try
    {
        if (FDevice.FSettings.ReadOnly != 0)
            HandPageToHost(index);
        else
            ImportPageAsForm(index, "inpage" + IntToStr(number));
    }
    catch (const TOruError& e)
    {
        // One page that cannot be read is left out; the others are still imported.
        FDevice.HostMessage(6, FDevice.FSettings.MergeFile + " page " + IntToStr(number) + ": " + e.what());
    }
}

void TOruMergeFile::ImportPageAsForm(int32_t index, const std::string& name)
{
    std::string content = FSource->PageContent(index);
    const TOruPdfBox box = FSource->MediaBox(index);
    const TOruPdfObject resources = FSource->Resources(index);
    const std::string resourceText = resources.IsNull() ? std::string("<< >>") : FCopier->Reference(resources);
    // Resources first: when one of their objects fails, the page is left out.
    FCopier->WritePending();

    auto& form = static_cast<TOruPDFForm&>(FDevice.CreateForm(name, RoundedPoints(box.Width()), BoxText(box),
                                                              resourceText, 0, 72, 72,
                                                              RoundedPoints(box.Height())));
    form.FLeft = box.Left;
    form.FBottom = box.Bottom;
    form.FWidth = box.Width();
    form.FHeight = box.Height();
    TurnLikeThePage(form, box, FSource->Rotation(index));
    form.FData = std::move(content);
    // Written at once, so that only the page being imported is held in memory.
    form.FForceCompress = true;
    form.WriteStream();
}

void TOruMergeFile::HandPageToHost(int32_t index)
{
    if (!FDevice.FCallback)
        return;
    const std::string content = FSource->PageContent(index);
    if (content.size() > static_cast<size_t>(INT32_MAX))
        throw TOruError("Problem in input PDF file");
    const TOruPdfBox box = FSource->MediaBox(index);
    TOruImportRecord record{};
    record.Size = static_cast<int32_t>(content.size());
    record.PageNumber = ++FDevice.FImportedPages;
    record.One = 1;
    record.PageWidth = static_cast<float>(box.Width());
    record.PageHeight = static_cast<float>(box.Height());
    record.Content = content.c_str();
    TOruHandles& handles = TOruHandles::Instance();
    const uint32_t page = handles.Add(hkImportedPage, std::make_unique<TOruImportedPage>(*FSource, index));
    const TOruScopeExit release([&]() noexcept { handles.Remove(page, hkImportedPage); });
    record.File = page;
    FDevice.FCallback(FDevice.FCallbackData, 3, record.Size, &record);
    if (record.Abort != 0)
        FDevice.FImportAbort = true;
}
