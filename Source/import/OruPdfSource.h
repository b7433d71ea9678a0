// Reading existing PDF files: pages, their decoded content, boxes and resources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/OruHandles.h"

class QPDF;
class QPDFObjectHandle;

// A rectangle of a PDF file in points, normalised so that Left <= Right and Bottom <= Top.
struct TOruPdfBox
{
    double Left = 0, Bottom = 0, Right = 612, Top = 792;
    double Width() const { return Right - Left; }
    double Height() const { return Top - Bottom; }
};

enum TOruPdfKind : uint8_t
{
    pkNull, pkBoolean, pkInteger, pkReal, pkName, pkString, pkArray, pkDictionary, pkStream, pkOther
};

class TOruPdfSource;

// One value of a PDF file, with references already followed. Valid while the source that
// gave it lives. Asking a value of the wrong kind gives the neutral answer (0, empty, null).
class TOruPdfObject
{
public:
    TOruPdfObject();
    TOruPdfObject(const TOruPdfSource& source, const QPDFObjectHandle& handle);
    TOruPdfObject(const TOruPdfObject& other);
    TOruPdfObject& operator=(const TOruPdfObject& other);
    TOruPdfObject(TOruPdfObject&&) noexcept;
    TOruPdfObject& operator=(TOruPdfObject&&) noexcept;
    ~TOruPdfObject();

    TOruPdfKind Kind() const;
    bool IsNull() const { return Kind() == pkNull; }
    bool IsNumber() const { return Kind() == pkInteger || Kind() == pkReal; }
    bool IsDictionary() const { return Kind() == pkDictionary || Kind() == pkStream; }
    bool IsArray() const { return Kind() == pkArray; }
    bool IsStream() const { return Kind() == pkStream; }

    bool Boolean() const;
    double Number() const;                      // integers and reals
    int64_t Integer() const;                    // reals truncated
    std::string Name() const;                   // with its "/": "/FlateDecode"
    bool IsName(std::string_view name) const;   // name given with its "/"
    std::string Bytes() const;                  // a string's bytes, decrypted
    size_t Size() const;                        // items of an array
    TOruPdfObject At(size_t index) const;       // null beyond the end
    TOruPdfObject Get(std::string_view key) const;   // key with its "/"; a stream's dictionary
    std::vector<std::string> Keys() const;
    // A stream's data with every standard filter decoded; "Problem in input PDF file" when
    // a filter fails, is unknown, or the data grow beyond the source's decoded size limit.
    std::string StreamData() const;
    int32_t ObjectNumber() const;               // 0 for a direct value

    const QPDFObjectHandle& Handle() const;     // for the import code, which speaks libqpdf

private:
    const TOruPdfSource* FSource = nullptr;
    std::unique_ptr<QPDFObjectHandle> FHandle;
};

// An existing PDF file opened for reading through libqpdf, which reads classic and
// stream cross-references, repairs damaged files, decrypts with a password and
// resolves inherited page attributes. Every libqpdf failure becomes a TOruError.
class TOruPdfSource
{
public:
    // Decoded streams larger than this fail as damaged input (a decompression bomb).
    static constexpr size_t kDefaultDecodedLimit = size_t(256) << 20;
    // Page trees with more pages than this are read up to the limit.
    static constexpr int32_t kMaxPages = 100000;

    // Opens a file (read where it lies, as pages ask for it), or bytes kept by the
    // source; the password may be the user's or the owner's. Fails with "Cannot open file NAME" for a missing file, "Invalid password for
    // NAME" for an encrypted file the password does not open, "Invalid File" otherwise.
    static std::unique_ptr<TOruPdfSource> OpenFile(const std::string& fileName, const std::string& password = "");
    static std::unique_ptr<TOruPdfSource> OpenMemory(std::string bytes, const std::string& password = "",
                                                     const std::string& name = "memory");
    ~TOruPdfSource();
    TOruPdfSource(const TOruPdfSource&) = delete;
    TOruPdfSource& operator=(const TOruPdfSource&) = delete;

    int32_t PageCount() const;
    // The decoded content of page index (from 0): its content streams in order, each
    // followed by a line feed so that operators of two streams never run together.
    std::string PageContent(int32_t index) const;
    // The media box, inherited from the page tree when the page has none; 612 x 792
    // when there is none or it is not four numbers.
    TOruPdfBox MediaBox(int32_t index) const;
    int32_t Rotation(int32_t index) const;      // /Rotate, inherited, in 0, 90, 180, 270
    // The resource dictionary, inherited; a null object when the page has none.
    TOruPdfObject Resources(int32_t index) const;
    TOruPdfObject Page(int32_t index) const;
    // An attribute of the page or, when it has none, of the nearest page tree node above it.
    TOruPdfObject Inherited(int32_t index, const std::string& key) const;
    TOruPdfObject Trailer() const;

    bool IsEncrypted() const;
    const std::string& Name() const { return FName; }
    const std::string& Bytes() const { return FBytes; }    // empty for a source read from a file
    size_t DecodedLimit() const { return FDecodedLimit; }
    void SetDecodedLimit(size_t limit) { FDecodedLimit = limit; }

    QPDF& Qpdf() const { return *FQpdf; }
    const QPDFObjectHandle& PageHandle(int32_t index) const;

    // Decoded bytes of a stream object of this source, under the decoded size limit.
    std::string DecodedStream(const QPDFObjectHandle& stream) const;

private:
    TOruPdfSource(std::string name, std::string bytes);
    void Open(const std::string& password);

    std::string FName;
    std::string FBytes;                         // a file in memory, which libqpdf reads in place
    std::unique_ptr<QPDF> FQpdf;
    std::vector<QPDFObjectHandle> FPages;
    size_t FDecodedLimit = kDefaultDecodedLimit;
};

// A page of a merge file while the host holds it (callback kind 3): the import record names
// it by a handle of the process-wide table (kind hkImportedPage), so that ORUPDF_ProcessPDF
// can read the page's fonts. Valid only during the callback.
class TOruImportedPage : public TOruHandleObject
{
public:
    TOruImportedPage(const TOruPdfSource& source, int32_t index) : Source(source), Index(index) {}
    const TOruPdfSource& Source;
    const int32_t Index;
};
