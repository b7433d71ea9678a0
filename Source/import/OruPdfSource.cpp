// Reading existing PDF files through libqpdf.
#include "import/OruPdfSource.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "common/OruError.h"

namespace
{
// Collects decoded bytes and stops once they pass the limit.
class TLimitedSink final : public Pipeline
{
public:
    TLimitedSink(std::string& out, size_t limit) : Pipeline("decoded stream", nullptr), FOut(out), FLimit(limit) {}

    void write(unsigned char const* data, size_t len) override
    {
        // The right side is the room left, and the inner minimum keeps the unsigned subtraction
        // from wrapping. With a limit of 100 and 90 bytes held, 10 more fit and 11 are refused
        // before anything is appended.
        if (len > FLimit - std::min(FLimit, FOut.size()))
        {
            // The flag is set before the throw so that DecodedStream sees the overflow even if the
            // exception does not reach it.
            FOverflow = true;
            throw TOruError("Problem in input PDF file");
        }
        FOut.append(reinterpret_cast<const char*>(data), len);
    }
    // The sink ends the pipeline and buffers nothing, so there is nothing to flush or pass on.
    void finish() override {}

    bool FOverflow = false;

private:
    std::string& FOut;
    size_t FLimit;
};

// libqpdf resolves references as they are followed; a damaged object it cannot read
// is damaged input.
template <typename F>
auto Guarded(F f) -> decltype(f())
{
    try
    {
        return f();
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

bool FileExists(const std::string& fileName)
{
    struct stat info;
    // A directory or device counts as missing; only a regular file passes.
    return stat(fileName.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}

// ---- TOruPdfObject -----------------------------------------------------------------

TOruPdfObject::TOruPdfObject() : FHandle(std::make_unique<QPDFObjectHandle>(QPDFObjectHandle::newNull())) {}

// The source is held by address, so it must outlive every value made from it, including those
// reached through At and Get.
TOruPdfObject::TOruPdfObject(const TOruPdfSource& source, const QPDFObjectHandle& handle)
    : FSource(&source), FHandle(std::make_unique<QPDFObjectHandle>(handle))
{
}

TOruPdfObject::TOruPdfObject(const TOruPdfObject& other)
    : FSource(other.FSource), FHandle(std::make_unique<QPDFObjectHandle>(*other.FHandle))
{
}

TOruPdfObject& TOruPdfObject::operator=(const TOruPdfObject& other)
{
    FSource = other.FSource;
    *FHandle = *other.FHandle;
    return *this;
}

TOruPdfObject::TOruPdfObject(TOruPdfObject&&) noexcept = default;
TOruPdfObject& TOruPdfObject::operator=(TOruPdfObject&&) noexcept = default;
TOruPdfObject::~TOruPdfObject() = default;

const QPDFObjectHandle& TOruPdfObject::Handle() const
{
    return *FHandle;
}

TOruPdfKind TOruPdfObject::Kind() const
{
    // A moved-from value, and a reference to a missing object, are null.
    if (!FHandle)
        return pkNull;
    // The type tests follow a reference and may have to read the object from the file, so damage
    // can surface here. The typed getters below ask for the kind first and return an empty or zero
    // value on a mismatch.
    return Guarded([&] {
        QPDFObjectHandle& h = *FHandle;
        if (h.isNull())
            return pkNull;
        if (h.isBool())
            return pkBoolean;
        if (h.isInteger())
            return pkInteger;
        if (h.isReal())
            return pkReal;
        if (h.isName())
            return pkName;
        if (h.isString())
            return pkString;
        if (h.isArray())
            return pkArray;
        if (h.isStream())
            return pkStream;
        if (h.isDictionary())
            return pkDictionary;
        return pkOther;
    });
}

bool TOruPdfObject::Boolean() const
{
    return Kind() == pkBoolean && FHandle->getBoolValue();
}

double TOruPdfObject::Number() const
{
    double value = 0;
    // Integers and reals both pass. Infinite and undefined values become 0, so callers can
    // calculate with the result.
    if (!IsNumber() || !FHandle->getValueAsNumber(value) || !std::isfinite(value))
        return 0;
    return value;
}

int64_t TOruPdfObject::Integer() const
{
    // An integer is returned directly, because going through a double would lose digits above
    // 2^53.
    if (Kind() == pkInteger)
        return FHandle->getIntValue();
    const double value = Number();
    // Converting a double outside the 64-bit range is undefined. The bound lies just inside 2^63,
    // about 9.22e18, and anything beyond it gives 0. Other reals are cut towards zero: 3.9 gives 3
    // and -3.9 gives -3.
    if (value >= 9.2e18 || value <= -9.2e18)
        return 0;
    return static_cast<int64_t>(value);
}

std::string TOruPdfObject::Name() const
{
    return Kind() == pkName ? FHandle->getName() : std::string();
}

bool TOruPdfObject::IsName(std::string_view name) const
{
    // libqpdf names carry their slash, so the argument must too: "/Page", not "Page".
    return Kind() == pkName && FHandle->getName() == name;
}

std::string TOruPdfObject::Bytes() const
{
    // These are the string's bytes as stored, with no conversion from a PDF text encoding.
    return Kind() == pkString ? FHandle->getStringValue() : std::string();
}

size_t TOruPdfObject::Size() const
{
    return IsArray() ? static_cast<size_t>(FHandle->getArrayNItems()) : 0;
}

TOruPdfObject TOruPdfObject::At(size_t index) const
{
    // Size is 0 for anything but an array, so this one test covers a wrong type as well as an
    // index past the end.
    if (!FSource || index >= Size())
        return TOruPdfObject();
    return Guarded([&] { return TOruPdfObject(*FSource, FHandle->getArrayItem(static_cast<int>(index))); });
}

TOruPdfObject TOruPdfObject::Get(std::string_view key) const
{
    if (!FSource || !IsDictionary())
        return TOruPdfObject();
    return Guarded([&] {
        // A stream is looked up through its dictionary. A key that is absent gives a null value,
        // so lookups can be chained without testing each step.
        QPDFObjectHandle dict = IsStream() ? FHandle->getDict() : *FHandle;
        return TOruPdfObject(*FSource, dict.getKey(std::string(key)));
    });
}

std::vector<std::string> TOruPdfObject::Keys() const
{
    std::vector<std::string> keys;
    if (!IsDictionary())
        return keys;
    QPDFObjectHandle dict = IsStream() ? FHandle->getDict() : *FHandle;
    // libqpdf returns the keys as a sorted set, so the order is by name and not that of the file.
    for (const std::string& key : dict.getKeys())
        keys.push_back(key);
    return keys;
}

std::string TOruPdfObject::StreamData() const
{
    if (!FSource || !IsStream())
        return std::string();
    return FSource->DecodedStream(*FHandle);
}

int32_t TOruPdfObject::ObjectNumber() const
{
    // Zero marks a direct value, since PDF objects are numbered from 1. ReplacedText relies on
    // this to refuse values that have no number of their own.
    return FHandle && FHandle->isIndirect() ? FHandle->getObjectID() : 0;
}

// ---- TOruPdfSource -----------------------------------------------------------------

TOruPdfSource::TOruPdfSource(std::string name, std::string bytes)
    : FName(std::move(name)), FBytes(std::move(bytes)), FQpdf(std::make_unique<QPDF>())
{
}

TOruPdfSource::~TOruPdfSource() = default;

std::unique_ptr<TOruPdfSource> TOruPdfSource::OpenFile(const std::string& fileName, const std::string& password)
{
    // Testing first gives a missing file its own message; later failures to read it are reported
    // as an invalid file or password.
    if (!FileExists(fileName))
        throw TOruError("Cannot open file " + fileName);
    std::unique_ptr<TOruPdfSource> source(new TOruPdfSource(fileName, std::string()));
    source->Open(password);
    return source;
}

std::unique_ptr<TOruPdfSource> TOruPdfSource::OpenMemory(std::string bytes, const std::string& password,
                                                         const std::string& name)
{
    std::unique_ptr<TOruPdfSource> source(new TOruPdfSource(name, std::move(bytes)));
    source->Open(password);
    return source;
}

void TOruPdfSource::Open(const std::string& password)
{
    try
    {
        // Damage is repaired quietly; the engine reports what it cannot use itself.
        FQpdf->setSuppressWarnings(true);
        // libqpdf reads a memory file in place and resolves objects later on demand, so FBytes
        // must stay unchanged for as long as FQpdf is used.
        if (FBytes.empty())
            FQpdf->processFile(FName.c_str(), password.c_str());
        else
            FQpdf->processMemoryFile(FName.c_str(), FBytes.data(), FBytes.size(), password.c_str());
        const std::vector<QPDFObjectHandle>& pages = FQpdf->getAllPages();
        // Pages beyond kMaxPages are dropped without an error, and PageCount reports only those
        // kept.
        const size_t count = std::min(pages.size(), static_cast<size_t>(kMaxPages));
        FPages.assign(pages.begin(), pages.begin() + static_cast<std::ptrdiff_t>(count));
    }
    catch (const QPDFExc& e)
    {
        // A wrong password is told apart so that the caller can react to it; all other libqpdf
        // errors mean an unusable file.
        if (e.getErrorCode() == qpdf_e_password)
            throw TOruError("Invalid password for " + FName);
        throw TOruError("Invalid File");
    }
    catch (const std::exception&)
    {
        throw TOruError("Invalid File");
    }
}

int32_t TOruPdfSource::PageCount() const
{
    return static_cast<int32_t>(FPages.size());
}

const QPDFObjectHandle& TOruPdfSource::PageHandle(int32_t index) const
{
    // The page methods below all reach their page through this check. Valid indexes run from 0 to
    // PageCount() - 1.
    if (index < 0 || index >= PageCount())
        throw TOruError("Page index out of range");
    return FPages[static_cast<size_t>(index)];     // checked above
}

TOruPdfObject TOruPdfSource::Page(int32_t index) const
{
    return TOruPdfObject(*this, PageHandle(index));
}

TOruPdfObject TOruPdfSource::Trailer() const
{
    return TOruPdfObject(*this, FQpdf->getTrailer());
}

bool TOruPdfSource::IsEncrypted() const
{
    return FQpdf->isEncrypted();
}

std::string TOruPdfSource::DecodedStream(const QPDFObjectHandle& stream) const
{
    std::string data;
    TLimitedSink sink(data, FDecodedLimit);
    bool ok = false;
    try
    {
        QPDFObjectHandle h = stream;
        bool attempted = false;
        // The specialized level undoes lossless filters but not lossy ones such as JPEG. For a
        // filter it cannot undo, libqpdf leaves attempted false, and that counts as failure, so
        // still encoded bytes are never returned as decoded data.
        ok = h.pipeStreamData(&sink, &attempted, 0, qpdf_dl_specialized, true) && attempted;
    }
    catch (const std::exception&)
    {
        ok = false;
    }
    if (!ok || sink.FOverflow)
        throw TOruError("Problem in input PDF file");
    return data;
}

std::string TOruPdfSource::PageContent(int32_t index) const
{
    QPDFObjectHandle page = PageHandle(index);
    std::vector<QPDFObjectHandle> streams;
    try
    {
        QPDFObjectHandle contents = page.getKey("/Contents");
        // /Contents may be one stream or an array of them. Array items that are not streams are
        // passed over, and a page without contents gives an empty string.
        if (contents.isStream())
            streams.push_back(contents);
        else if (contents.isArray())
            for (int i = 0; i < contents.getArrayNItems(); ++i)
            {
                QPDFObjectHandle item = contents.getArrayItem(i);
                if (item.isStream())
                    streams.push_back(item);
            }
    }
    catch (const std::exception&)
    {
        throw TOruError("Problem in input PDF file");
    }
    std::string content;
    for (const QPDFObjectHandle& stream : streams)
    {
        std::string part = DecodedStream(stream);
        // The limit applies to the whole page, and the comparison includes equality to leave room
        // for the line break. With a limit of 100 and 60 bytes held, a part of 39 fills it exactly
        // and one of 40 is refused.
        if (part.size() >= FDecodedLimit - std::min(FDecodedLimit, content.size()))
            throw TOruError("Problem in input PDF file");
        content += part;
        // Without a separator the last token of one stream could run into the first of the next,
        // as "Q" and "q" would become "Qq".
        content += '\n';
    }
    return content;
}

TOruPdfBox TOruPdfSource::MediaBox(int32_t index) const
{
    TOruPdfBox box;
    try
    {
        QPDFPageObjectHelper helper(PageHandle(index));
        // The box may be inherited from a page tree node above the page. Passing false asks for
        // the value without giving the page a copy of its own.
        QPDFObjectHandle media = helper.getAttribute("/MediaBox", false);
        if (!media.isArray() || media.getArrayNItems() != 4)
            return box;
        double v[4];
        for (int i = 0; i < 4; ++i)
        {
            QPDFObjectHandle item = media.getArrayItem(i);
            // The box is filled in only after all four numbers pass, so a bad one returns it with
            // its defaults and never half set.
            if (!item.getValueAsNumber(v[i]) || !std::isfinite(v[i]))
                return box;
        }
        // A box without width or height is treated like a missing one.
        if (v[0] == v[2] || v[1] == v[3])
            return box;
        // The array may name any two opposite corners, so they are sorted: [612 792 0 0] gives
        // Left 0, Right 612, Bottom 0 and Top 792.
        box.Left = std::min(v[0], v[2]);
        box.Right = std::max(v[0], v[2]);
        box.Bottom = std::min(v[1], v[3]);
        box.Top = std::max(v[1], v[3]);
    }
    catch (const std::exception&)
    {
        return TOruPdfBox();
    }
    return box;
}

int32_t TOruPdfSource::Rotation(int32_t index) const
{
    try
    {
        QPDFPageObjectHelper helper(PageHandle(index));
        QPDFObjectHandle rotate = helper.getAttribute("/Rotate", false);
        if (!rotate.isInteger())
            return 0;
        // The remainder keeps the sign of the value, so negative angles are shifted up by a full
        // turn: -90 becomes 270 and 450 becomes 90. An angle that is no multiple of 90, such as
        // 45, counts as no rotation.
        const long long r = rotate.getIntValue() % 360;
        const long long normal = r < 0 ? r + 360 : r;
        return normal % 90 == 0 ? static_cast<int32_t>(normal) : 0;
    }
    catch (const std::exception&)
    {
        return 0;
    }
}

TOruPdfObject TOruPdfSource::Inherited(int32_t index, const std::string& key) const
{
    try
    {
        QPDFPageObjectHelper helper(PageHandle(index));
        // libqpdf searches the parents only for the attributes PDF defines as inheritable:
        // /MediaBox, /CropBox, /Resources and /Rotate. Any other key is looked up on the page
        // alone.
        return TOruPdfObject(*this, helper.getAttribute(key, false));
    }
    catch (const std::exception&)
    {
        return TOruPdfObject(*this, QPDFObjectHandle::newNull());
    }
}

TOruPdfObject TOruPdfSource::Resources(int32_t index) const
{
    const TOruPdfObject resources = Inherited(index, "/Resources");
    // A value of the wrong type is turned into null, so a caller has to tell only a dictionary
    // from null.
    return resources.IsDictionary() ? resources : TOruPdfObject(*this, QPDFObjectHandle::newNull());
}
