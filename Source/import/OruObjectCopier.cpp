// Copies objects of a merge file into the document being written.
#include "import/OruObjectCopier.h"

#include <qpdf/QPDFObjectHandle.hh>

#include "common/OruError.h"
#include "common/OruNumbers.h"
#include "common/OruText.h"
#include "pdf/OruPdfDevice.h"
#include "pdf/OruPdfObjects.h"
#include "pdf/OruPdfStream.h"

namespace
{
// Nesting of arrays and dictionaries within one object.
constexpr int kMaxDepth = 100;

// An object written from a text: "N 0 obj", the text, "endobj".
class TOruCopiedObject final : public TOruCustomPDFType
{
public:
    TOruCopiedObject(TOruPDFDevice* device, int32_t number, std::string text)
        : TOruCustomPDFType(device), FText(std::move(text))
    {
        FSelfDelimited = true;
        // References to this number may already stand in other objects, so the object takes the
        // number it is given.
        FObjectNumber = number;
        FNumbered = true;
    }
    std::string GetAsString() override { return FText; }

protected:
    const char* ClassName() const override { return "TOruCopiedObject"; }

private:
    std::string FText;
};

// Pages and page tree nodes reached from resources (a link's destination, a parent) are not
// copied: that would bring in the whole document.
bool IsPageTreeObject(QPDFObjectHandle value)
{
    // A stream fails this test, so only plain dictionaries are ever treated as pages. The node is
    // recognised by its /Type alone.
    if (!value.isDictionary())
        return false;
    QPDFObjectHandle type = value.getKey("/Type");
    return type.isName() && (type.getName() == "/Page" || type.getName() == "/Pages");
}

std::string NameText(const std::string& name)
{
    // Dictionary keys come from libqpdf in decoded form and need the file spelling again: the key
    // "/A B" is written as "/A#20B".
    return QPDFObjectHandle::newName(name).unparse();
}
}

TOruObjectCopier::TOruObjectCopier(TOruPDFDevice& device, const TOruPdfSource& source, bool renumber)
    : FDevice(device), FSource(source), FRenumber(renumber)
{
}

int32_t TOruObjectCopier::ReserveNumber()
{
    // The number is the index of the new table entry: with 12 entries present, the next object is
    // number 12. The placeholder holds the slot so that references can be written before the
    // object itself.
    FDevice.FXRef.emplace_back("undef TOruCopiedObject");
    return static_cast<int32_t>(FDevice.FXRef.size() - 1);
}

std::string TOruObjectCopier::Reference(const TOruPdfObject& value)
{
    QPDFObjectHandle handle = value.Handle();
    if (handle.isIndirect())
        return ReferenceText(handle);
    // A direct value has no source number to look up, so each call for one makes a further object,
    // even for equal values.
    const int32_t number = ReserveNumber();
    FPending.emplace_back(value, number);
    return IntToStr(number) + " 0 R";
}

std::string TOruObjectCopier::ReferenceText(const QPDFObjectHandle& value)
{
    QPDFObjectHandle target = value;
    // When continuing a file the target already exists under its own number, so nothing is queued.
    // The generation must be kept: "7 2 R" stays "7 2 R".
    if (!FRenumber)
        return IntToStr(target.getObjectID()) + " " + IntToStr(target.getGeneration()) + " R";
    // The null test follows the reference, so one to a missing object becomes a plain null and
    // takes no number.
    if (target.isNull() || IsPageTreeObject(target))
        return "null";
    const std::pair<int, int> key(target.getObjectID(), target.getGeneration());
    const auto found = FNumbers.find(key);
    if (found != FNumbers.end())
        return IntToStr(found->second) + " 0 R";
    const int32_t number = ReserveNumber();
    // The number is recorded before the object is copied, which ends cycles and keeps shared
    // objects single. If object 5 becomes 20 and refers to 9, and 9 refers back to 5, the second
    // visit finds 20 and queues nothing.
    FNumbers.emplace(key, number);
    FPending.emplace_back(TOruPdfObject(FSource, target), number);
    return IntToStr(number) + " 0 R";
}

std::string TOruObjectCopier::ValueText(const QPDFObjectHandle& value, int32_t owner, int depth)
{
    // Only direct nesting counts towards the limit, because a reference below returns without
    // descending.
    if (depth > kMaxDepth)
        throw TOruError("Problem in input PDF file");
    QPDFObjectHandle v = value;
    // At depth 0 the value is the object being written, so its content is wanted. Without the
    // depth test an indirect object would come out as a reference to itself.
    if (depth > 0 && v.isIndirect())
        return ReferenceText(v);
    // The string is encrypted for the object it ends up in, so owner must be the number written to
    // the output, not the source's. Hex digits let encrypted bytes of any value stand without
    // escapes.
    if (v.isString())
        return HexString(FDevice.EncryptText(owner, v.getStringValue()));
    if (v.isArray())
    {
        std::string text = "[";
        // Null items are kept, unlike null dictionary entries, because dropping one would shift
        // the positions after it.
        for (const QPDFObjectHandle& item : v.getArrayAsVector())
            text += ValueText(item, owner, depth + 1) + " ";
        return text + "]";
    }
    if (v.isStream())
        throw TOruError("Problem in input PDF file");      // a stream is never a direct value
    if (v.isDictionary())
        return "<<" + DictionaryEntries(v, owner, depth, {}) + ">>";
    if (v.isNull() || v.isReserved() || v.isOperator() || v.isInlineImage())
        return "null";
    // Numbers, names and booleans: libqpdf keeps the file's own spelling of reals.
    return v.unparse();
}

std::string TOruObjectCopier::DictionaryEntries(const QPDFObjectHandle& dict, int32_t owner, int depth,
                                                const std::vector<std::string>& skipped)
{
    QPDFObjectHandle d = dict;
    std::string text;
    for (auto& entry : d.getDictAsMap())
    {
        // A null entry means the same as a missing one, so it is left out. A reference to a page
        // is not null here, so with renumbering its key stays and gets the value null.
        bool skip = entry.second.isNull();
        for (const std::string& key : skipped)
            skip = skip || entry.first == key;
        if (!skip)
            text += NameText(entry.first) + " " + ValueText(entry.second, owner, depth + 1) + "\n";
    }
    return text;
}

void TOruObjectCopier::WriteNull(int32_t number)
{
    WriteObjectText(number, "null");
}

void TOruObjectCopier::WriteCopy(const QPDFObjectHandle& value, int32_t number)
{
    QPDFObjectHandle v = value;
    if (v.isStream())
        WriteStreamCopy(v, number);
    else
        // The whole text first: a failure leaves nothing half written.
        WriteObjectText(number, ValueText(v, number, 0));
}

void TOruObjectCopier::WriteStreamCopy(QPDFObjectHandle stream, int32_t number)
{
    QPDFObjectHandle dict = stream.getDict();
    TOruPDFStream copy(&FDevice, 'I');
    copy.FObjectNumber = number;
    copy.FNumbered = true;
    // The data as stored, with the filters that decode them; libqpdf has decrypted them.
    copy.FIsRaw = true;
    QPDFObjectHandle filter = dict.getKey("/Filter");
    // Depth 1 treats the filter as an entry, so an indirect one is written as a reference.
    if (!filter.isNull())
        copy.FRawFilter = ValueText(filter, number, 1);
    // /Filter has been passed on separately and /Length would describe the source's data, which
    // encryption may resize. Everything else, /DecodeParms included, must stay for the raw data to
    // be decodable.
    copy.FExtraEntries = "\n" + DictionaryEntries(dict, number, 0, {"/Length", "/Filter"});
    // Reading can fail, and it comes before WriteStream so that the number is still free to be
    // written as null.
    const std::shared_ptr<Buffer> data = stream.getRawStreamData();
    copy.FData.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    copy.WriteStream();
}

void TOruObjectCopier::WritePending()
{
    std::string failure;
    // Copying an object can queue the objects it refers to, so the loop runs until nothing new
    // turns up, not over a fixed count.
    while (!FPending.empty())
    {
        // The pair is copied out and removed first, since WriteCopy appends to the same queue.
        const auto [value, number] = FPending.front();
        FPending.pop_front();
        try
        {
            try
            {
                WriteCopy(value.Handle(), number);
            }
            catch (const TOruError&)
            {
                throw;
            }
            catch (const std::exception&)
            {
                throw TOruError("Problem in input PDF file");
            }
        }
        catch (const TOruError& e)
        {
            // Other objects may already refer to this number, so it gets an object even on failure
            // and the rest of the queue is still written.
            WriteNull(number);
            if (failure.empty())
                failure = e.what();
        }
    }
    if (!failure.empty())
        throw TOruError(failure);
}

std::string TOruObjectCopier::ReplacedText(const TOruPdfObject& object,
                                           const std::vector<std::pair<std::string, std::string>>& entries)
{
    const int32_t number = object.ObjectNumber();
    OruAssert(number > 0 && !FRenumber, "Only objects of a continued file are rewritten");
    std::vector<std::string> replaced;
    std::string added;
    for (const auto& entry : entries)
    {
        // The old entry is skipped and the new one added at the end, so a key never appears twice.
        // Keys need their slash to match, and key and value go in as given, so both must already
        // be PDF text.
        replaced.push_back(entry.first);
        added += entry.first + " " + entry.second + "\n";
    }
    try
    {
        return "<<" + DictionaryEntries(object.Handle(), number, 0, replaced) + added + ">>";
    }
    catch (const TOruError&)
    {
        throw;
    }
    catch (const std::exception&)
    {
        throw TOruError("Problem in input PDF file");
    }
}

std::string TOruObjectCopier::EntryText(const TOruPdfObject& value, int32_t owner)
{
    // Depth 1 makes an indirect value a reference. With renumbering this can queue its target, so
    // WritePending has to follow.
    return ValueText(value.Handle(), owner, 1);
}

void TOruObjectCopier::WriteObjectText(int32_t number, const std::string& text)
{
    TOruCopiedObject(&FDevice, number, text).WriteObject();
}
