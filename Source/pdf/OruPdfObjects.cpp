// PDF object model: the base of every indirect object and the simple value classes.
#include "pdf/OruPdfObjects.h"

#include <algorithm>

#include "common/OruError.h"
#include "common/OruNumbers.h"
#include "pdf/OruPdfDevice.h"

// Gives an object its number and its slot in the device's FXRef on first reference, and puts the
// file offset into that slot once the object is written. WriteObject sets the order: MarkWritten
// takes the offset, then header, body and footer go to the device. Subclasses supply the body
// through GetAsString, and those with strings pass them through EncryptText, which needs the
// object number and so may assign it. Reading runs from LoadFromStream through FindDictionaryEnd
// to SetAsString.
TOruCustomPDFType::~TOruCustomPDFType() = default;

size_t FindDictionaryEnd(std::string_view text)
{
    // For "<</A 1>>" the depth becomes 1 at the second character and the closing pair returns 8, a
    // count that serves directly as a substr length.
    int depth = 0;
    for (size_t i = 1; i < text.size(); ++i)
    {
        if (text[i] == '<' && text[i - 1] == '<')
            ++depth;
        else if (text[i] == '>' && text[i - 1] == '>')
        {
            if (depth <= 1)
                return i + 1;
            --depth;
        }
    }
    // Zero cannot be a real result, because the earliest possible pair ends at 2.
    return 0;
}

std::string XRefEntry(int64_t position)
{
    // The width is fixed: position 1234 gives "0000001234 00000 n", 18 characters before the line
    // end.
    std::string digits = IntToStr(position);
    if (digits.size() < 10)
        digits.insert(0, 10 - digits.size(), '0');
    else
        digits.erase(0, digits.size() - 10);    // beyond ten digits only the last ten fit
    return digits + " 00000 n";
}

void TOruCustomPDFType::LoadFromStream(std::string_view stream, int64_t offset)
{
    // Offset 0 counts as no offset; like one past the end, it leaves the object as it was instead
    // of throwing.
    if (offset <= 0 || static_cast<uint64_t>(offset) >= stream.size())
        return;
    // The search sees at most 3000 bytes, so a dictionary not closed within them loads nothing.
    const std::string_view text = stream.substr(static_cast<size_t>(offset), 3000);
    const size_t end = FindDictionaryEnd(text);
    if (end == 0)
        return;
    // Keep one character beyond the closing ">>", as the readers of these texts expect.
    SetAsString(std::string(text.substr(0, end + 1)), stream);
}

std::string TOruCustomPDFType::GetAsString()
{
    // WriteObject asks for the body here, so a class without an override can be referred to but
    // not written that way.
    throw TOruError("AsString is not implemented for this obj");
}

void TOruCustomPDFType::SetAsString(const std::string&, std::string_view)
{
    throw TOruError("SetAsString is not implemented for this obj");
}

std::string TOruCustomPDFType::GetReference()
{
    return IntToStr(GetObjectNumber()) + " 0 R";
}

int32_t TOruCustomPDFType::GetObjectNumber()
{
    // An object written before anyone asked for its number has FWritten set but not FNumbered;
    // testing both keeps it from getting a second number.
    if (!FNumbered && !FWritten)
    {
        OruAssert(Device != nullptr, "Object has no owner");
        std::vector<std::string>& xref = Device->FXRef;
        FNumbered = true;
        // The number is the index of the slot about to be added: with 5 entries in FXRef the
        // object becomes number 5. The placeholder holds the slot until MarkWritten replaces it.
        FObjectNumber = static_cast<int32_t>(xref.size());
        xref.push_back(std::string("undef ") + ClassName());
    }
    return FObjectNumber;
}

std::string TOruCustomPDFType::GetEntry()
{
    return GetReference();
}

void TOruCustomPDFType::MarkWritten()
{
    if (FWritten)
        return;
    OruAssert(Device != nullptr, "Object has no owner");
    std::vector<std::string>& xref = Device->FXRef;
    // The offset is the current output position, so this has to run before any byte of the object
    // is written.
    std::string entry = XRefEntry(Device->OutputPosition());
    if (FNumbered)
        xref.at(static_cast<size_t>(FObjectNumber)) = std::move(entry);
    else
    {
        FObjectNumber = static_cast<int32_t>(xref.size());
        xref.push_back(std::move(entry));
    }
    FWritten = true;
}

std::string TOruCustomPDFType::GetObjectHeader() const
{
    // Reads the number without assigning one, so MarkWritten or GetObjectNumber must have run
    // before.
    std::string header = IntToStr(FObjectNumber) + " 0 obj";
    if (!FSelfDelimited)
        header += " \r<<";
    return header;
}

void TOruCustomPDFType::WriteObject()
{
    if (!Device)
        throw TOruError("Object has no owner");
    // The offset is taken before the header so the entry points at "N 0 obj".
    MarkWritten();
    Device->WriteLine(GetObjectHeader());
    Device->WriteLine(GetAsString());
    Device->WriteLine(FSelfDelimited ? "endobj" : ">> \rendobj");
}

void TOruCustomPDFType::WriteRefArray(const std::string& key, const std::vector<TOruCustomPDFType*>& list)
{
    // An empty list leaves out the key as well. Otherwise GetEntry may number items that are still
    // unwritten, which reserves their slots in FXRef.
    if (list.empty())
        return;
    Device->WriteText("/" + key + " [ ");
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (i + 1 < list.size())
            Device->WriteLine(list[i]->GetEntry());
        else
            Device->WriteText(list[i]->GetEntry());
    }
    Device->WriteLine(" ]");
}

void TOruCustomPDFType::WriteRefDict(const std::string& key, const std::string& prefix,
                                     const std::vector<TOruCustomPDFType*>& list, int32_t firstIndex)
{
    if (list.empty())
        return;
    Device->WriteText("/" + key + " << ");
    for (size_t i = 0; i < list.size(); ++i)
    {
        TOruCustomPDFType& item = *list[i];
        if (!prefix.empty())
        {
            // The prefix brings its own slash, FResourceName does not. The fallback number follows
            // the position in the list, named items included: prefix "/F" with firstIndex 1 gives
            // the third item "/F3".
            if (!item.FResourceName.empty())
                Device->WriteText("/" + item.FResourceName + " ");
            else
                Device->WriteText(prefix + IntToStr(firstIndex + static_cast<int64_t>(i)) + " ");
        }
        if (i + 1 < list.size())
            Device->WriteLine(item.GetEntry());
        else
            Device->WriteText(item.GetEntry());
    }
    Device->WriteLine(" >>");
}

std::string TOruCustomPDFType::EncryptText(const std::string& text)
{
    if (FNoEncrypt || !Device || !Device->FEncrypt)
        return text;
    return Device->EncryptText(GetObjectNumber(), text);
}

void TOruCustomPDFType::EncryptBuffer(char* buffer, int64_t count)
{
    // A negative count has to stop here, since the cast to size_t would turn it into a huge
    // length.
    if (count <= 0 || FNoEncrypt || !Device || !Device->FEncrypt)
        return;
    Device->EncryptBuffer(GetObjectNumber(), buffer, static_cast<size_t>(count));
}

std::string TOruPDFString::GetAsString()
{
    if (FRaw)
        return FText;
    // Encryption comes before escaping, because a reader removes the escapes first and then
    // decrypts. The tests below therefore look at the encrypted bytes.
    const std::string text = EncryptText(FText);
    const bool plain = text.size() < 100 && std::none_of(text.begin(), text.end(), [](char ch) {
                           const auto b = static_cast<uint8_t>(ch);
                           return b < 32 || b > 127 || ch == '(' || ch == ')' || ch == '\\';
                       });
    if (plain)
        return "(" + text + ")";
    std::string out = "(";
    out.reserve(text.size() * 2 + 2);
    size_t sinceBreak = 1;              // the opening parenthesis counts
    for (const char ch : text)
    {
        const auto b = static_cast<uint8_t>(ch);
        const size_t before = out.size();
        if (b < 32 || b > 127)
        {
            out += '\\';
            // Three octal digits are written even for small values, so a digit that follows is not
            // taken into the escape. Byte 200 becomes \310.
            out += static_cast<char>('0' + (b >> 6));
            out += static_cast<char>('0' + ((b >> 3) & 7));
            out += static_cast<char>('0' + (b & 7));
        }
        else
        {
            if (ch == '(' || ch == ')' || ch == '\\')
                out += '\\';
            out += ch;
        }
        // Counted after a whole character or escape, so a break cannot split one. At most 100
        // characters plus a four-character escape, 104 in all, precede the backslash.
        sinceBreak += out.size() - before;
        // Long strings are broken with a line continuation so lines stay short.
        if (sinceBreak > 100)
        {
            out += "\\\r\n";
            sinceBreak = 0;
        }
    }
    out += ')';
    return out;
}

std::string TOruPDFName::GetAsString()
{
    return "/" + FName;
}

std::string TOruPDFNull::GetAsString()
{
    return "null";
}

TOruPDFArray::~TOruPDFArray() = default;

std::string TOruPDFNumArray::GetAsString()
{
    std::string out = "[ ";
    // Comparing i + 1 avoids a wrap-around on an empty list. The numbers 3, 7, 0 give "[ 3 7 ]";
    // none or one gives "[ ]".
    for (size_t i = 0; i + 1 < FNumbers.size(); ++i)
    {
        out += IntToStr(FNumbers[i]);
        out += (i + 1) % 19 == 0 ? '\n' : ' ';
    }
    out += ']';
    return out;
}
