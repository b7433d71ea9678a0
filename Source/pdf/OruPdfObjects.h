// PDF object model: the base of every indirect object and the simple value classes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TOruPDFDevice;

// Base of every object written to the file. An object is numbered the first time
// something refers to it (or when it is written), records its offset in the device's
// cross-reference list when it is written, and is written exactly once.
class TOruCustomPDFType
{
public:
    explicit TOruCustomPDFType(TOruPDFDevice* device) : Device(device) {}
    virtual ~TOruCustomPDFType();
    TOruCustomPDFType(const TOruCustomPDFType&) = delete;
    TOruCustomPDFType& operator=(const TOruCustomPDFType&) = delete;

    // Reads an existing object's dictionary text at offset of a PDF file and hands
    // it to SetAsString.
    virtual void LoadFromStream(std::string_view stream, int64_t offset);
    virtual std::string GetAsString();
    virtual void SetAsString(const std::string& text, std::string_view stream);
    virtual std::string GetReference();         // "12 0 R"
    virtual int32_t GetObjectNumber();          // numbers the object on first use
    virtual std::string GetEntry();             // how arrays and dictionaries list it
    virtual void MarkWritten();                 // records the offset once
    virtual void WriteObject();
    // False for an object that nothing in the file refers to and that is left out (a font the
    // content never names).
    virtual bool Needed() const { return true; }
    virtual void WriteRefArray(const std::string& key, const std::vector<TOruCustomPDFType*>& list);
    virtual void WriteRefDict(const std::string& key, const std::string& prefix,
                              const std::vector<TOruCustomPDFType*>& list, int32_t firstIndex);

    // "N 0 obj", and for dictionaries a blank, CR and "<<".
    std::string GetObjectHeader() const;
    // RC4 with this object's key when the document is encrypted; unchanged otherwise.
    std::string EncryptText(const std::string& text);
    void EncryptBuffer(char* buffer, int64_t count);

    // Plain pointers to the items of an owned list, for WriteRefArray and WriteRefDict.
    template <typename L>
    static std::vector<TOruCustomPDFType*> Items(const L& list)
    {
        std::vector<TOruCustomPDFType*> items;
        items.reserve(list.size());
        for (const auto& item : list)
            items.push_back(&*item);
        return items;
    }

    TOruPDFDevice* Device;                      // owner of the document; never owned here
    int32_t FObjectNumber = 0;
    std::string FResourceName;                  // listed by WriteRefDict as "/" + name
    bool FNumbered = false;
    bool FWritten = false;
    bool FSelfDelimited = false;                // header without "<<", footer "endobj"
    bool FNoEncrypt = false;

protected:
    // The class name shown in the placeholder line of a numbered, unwritten object.
    virtual const char* ClassName() const { return "TOruCustomPDFType"; }
};

// A literal string; with FRaw the text is written unchanged (a complete body).
class TOruPDFString : public TOruCustomPDFType
{
public:
    using TOruCustomPDFType::TOruCustomPDFType;
    std::string GetAsString() override;

    std::string FText;
    bool FRaw = false;

protected:
    const char* ClassName() const override { return "TOruPDFString"; }
};

class TOruPDFName : public TOruCustomPDFType
{
public:
    using TOruCustomPDFType::TOruCustomPDFType;
    std::string GetAsString() override;

    std::string FName;

protected:
    const char* ClassName() const override { return "TOruPDFName"; }
};

class TOruPDFNull : public TOruCustomPDFType
{
public:
    using TOruCustomPDFType::TOruCustomPDFType;
    std::string GetAsString() override;

protected:
    const char* ClassName() const override { return "TOruPDFNull"; }
};

// A list of objects written by its owner through WriteRefArray; the items belong to
// someone else.
class TOruPDFArray : public TOruCustomPDFType
{
public:
    using TOruCustomPDFType::TOruCustomPDFType;
    ~TOruPDFArray() override;

    void Add(TOruCustomPDFType* item) { FItems.push_back(item); }
    size_t Count() const { return FItems.size(); }

    std::vector<TOruCustomPDFType*> FItems;

protected:
    const char* ClassName() const override { return "TOruPDFArray"; }
};

// An array of integers. The last number added closes the list and is not written.
class TOruPDFNumArray : public TOruCustomPDFType
{
public:
    explicit TOruPDFNumArray(TOruPDFDevice* device) : TOruCustomPDFType(device) { FSelfDelimited = true; }
    std::string GetAsString() override;

    void Add(int32_t value) { FNumbers.push_back(value); }
    void Clear() { FNumbers.clear(); }
    size_t Count() const { return FNumbers.size(); }
    int32_t& operator[](size_t index) { return FNumbers.at(index); }

    std::vector<int32_t> FNumbers;

protected:
    const char* ClassName() const override { return "TOruPDFNumArray"; }
};

// Position p (1-based, of the second ">") of the ">>" closing the first dictionary
// of text, or 0 when there is none.
size_t FindDictionaryEnd(std::string_view text);

// The cross-reference entry of an object at a file position: 10 digits and " 00000 n".
std::string XRefEntry(int64_t position);
