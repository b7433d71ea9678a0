// Object numbering, the cross-reference list and the bytes of objects and values.
#include <gtest/gtest.h>

#include <functional>

#include "support/OruPdfTestDevice.h"

namespace
{
// A device with an open memory document whose header has been written.
struct OpenDocument : TPdfTestDevice
{
    // The base class has already created Device when this body runs. Tests take their marks
    // afterwards, so the header never appears in Since.
    OpenDocument()
    {
        Device->FInfoBlock.DontSaveInfo = true;
        Device->BeginDoc(576, 800, 72, 0);
    }
    // Bytes written from mark on.
    std::string Since(size_t mark) const { return Bytes().substr(mark); }
};

// Formatting a string needs a device but no open document, so BeginDoc is not called.
std::string Escaped(const std::string& text)
{
    TPdfTestDevice device;
    TOruPDFString s(device.Device.get());
    s.FText = text;
    return s.GetAsString();
}
}

TEST(ObjectModel, NumbersFollowFirstReferenceAndWritingFillsThePlaceholder)
{
    OpenDocument doc;
    TOruPDFDevice& device = *doc.Device;
    ASSERT_EQ(device.FXRef.size(), 1u);
    // Entry 0 is the fixed head of the free list. It makes the index of each later entry equal to
    // its object number.
    EXPECT_EQ(device.FXRef[0], "0000000000 65535 f");

    TOruPDFNull first(&device);
    TOruPDFNull second(&device);
    EXPECT_EQ(first.GetReference(), "1 0 R");
    EXPECT_EQ(first.GetReference(), "1 0 R");            // one number, one line
    ASSERT_EQ(device.FXRef.size(), 2u);
    // Until the object is written, its line holds a placeholder with the class name instead of an
    // offset.
    EXPECT_EQ(device.FXRef[1], "undef TOruPDFNull");

    // An object written without a reference takes the next number at once.
    const size_t mark = doc.Bytes().size();
    second.WriteObject();
    EXPECT_EQ(second.FObjectNumber, 2);
    EXPECT_EQ(device.FXRef[2], XRefEntry(static_cast<int64_t>(mark)));
    EXPECT_EQ(doc.Since(mark), "2 0 obj \r<<\r\nnull\r\n>> \rendobj\r\n");

    // Object 1 is written after object 2 and so lies at a higher offset. File order need not
    // follow number order, because each object fills its own entry.
    const size_t mark1 = doc.Bytes().size();
    first.WriteObject();
    EXPECT_EQ(device.FXRef[1], XRefEntry(static_cast<int64_t>(mark1)));
    EXPECT_EQ(device.FXRef.size(), 3u);

    // A second MarkWritten keeps the first offset.
    device.WriteText("padding");
    first.MarkWritten();
    EXPECT_EQ(device.FXRef[1], XRefEntry(static_cast<int64_t>(mark1)));
}

TEST(ObjectModel, CrossReferenceEntriesAreTwentyBytesWithTheirCrLf)
{
    // An entry is 10 digits, a space, 5 digits, a space and a letter: 18 characters, plus CR LF.
    // The fixed width lets a reader jump straight to entry n.
    const struct { int64_t position; const char* entry; } kCases[] = {
        {0, "0000000000 00000 n"},
        {15, "0000000015 00000 n"},
        {1234567890, "1234567890 00000 n"},
        {98765432101LL, "8765432101 00000 n"},         // beyond ten digits the last ten stay
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(XRefEntry(c.position), c.entry);
        EXPECT_EQ(XRefEntry(c.position).size() + 2, 20u);
    }
}

TEST(ObjectModel, SelfDelimitedNumberArray)
{
    OpenDocument doc;
    TOruPDFNumArray widths(doc.Device.get());
    for (int i = 1; i <= 21; ++i)
        widths.Add(i * 10);
    EXPECT_EQ(widths.GetAsString(),
              "[ 10 20 30 40 50 60 70 80 90 100 110 120 130 140 150 160 170 180 190\n200 ]");
    const size_t mark = doc.Bytes().size();
    widths.WriteObject();
    // The brackets delimit the value, so the object has no << >> wrapper, unlike the null object.
    // The 9 and 11 are the lengths of the compared header and tail.
    EXPECT_EQ(doc.Since(mark).substr(0, 9), "1 0 obj\r\n");
    EXPECT_EQ(doc.Since(mark).substr(doc.Since(mark).size() - 11), "]\r\nendobj\r\n");

    TOruPDFNumArray single(doc.Device.get());
    single.Add(5);
    EXPECT_EQ(single.GetAsString(), "[ ]");
}

TEST(ObjectModel, ReferenceArraysAndDictionaries)
{
    OpenDocument doc;
    TOruPDFDevice& device = *doc.Device;
    std::vector<std::unique_ptr<TOruPDFNull>> items;
    for (int i = 0; i < 3; ++i)
        items.push_back(std::make_unique<TOruPDFNull>(&device));
    // An object's own resource name replaces the generated one in WriteRefDict.
    items[1]->FResourceName = "Logo";
    TOruPDFNull owner(&device);

    size_t mark = doc.Bytes().size();
    owner.WriteRefArray("Kids", {});
    EXPECT_EQ(doc.Since(mark), "");
    // The first reference gives items[0] number 1; the other two get 2 and 3 when the full list is
    // written. The owner is never referenced and so takes no number.
    owner.WriteRefArray("Kids", {items[0].get()});
    EXPECT_EQ(doc.Since(mark), "/Kids [ 1 0 R ]\r\n");

    mark = doc.Bytes().size();
    owner.WriteRefArray("Kids", TOruCustomPDFType::Items(items));
    EXPECT_EQ(doc.Since(mark), "/Kids [ 1 0 R\r\n2 0 R\r\n3 0 R ]\r\n");

    mark = doc.Bytes().size();
    // The last argument is the first index to append to the prefix. Logo still uses up index 2, so
    // the third item becomes /orut3.
    owner.WriteRefDict("XObject", "/orut", TOruCustomPDFType::Items(items), 1);
    EXPECT_EQ(doc.Since(mark), "/XObject << /orut1 1 0 R\r\n/Logo 2 0 R\r\n/orut3 3 0 R >>\r\n");

    mark = doc.Bytes().size();
    owner.WriteRefDict("Font", "", TOruCustomPDFType::Items(items), 0);
    EXPECT_EQ(doc.Since(mark), "/Font << 1 0 R\r\n2 0 R\r\n3 0 R >>\r\n");
}

TEST(ObjectModel, LiteralStringEscaping)
{
    const std::string hundred(100, 'x');
    // The opening parenthesis counts towards the line: with 100 bytes the 101st character triggers
    // the break, while 99 bytes reach only 100. The backslash before CR LF makes it a continuation
    // that readers drop. Octal example: 0xE9 is 3 * 64 + 5 * 8 + 1, hence \351.
    const struct { const char* name; std::string in; std::string out; } kCases[] = {
        {"plain", "abc", "(abc)"},
        {"parenthesis", "a(b", "(a\\(b)"},
        {"backslash and close", "a\\b)", "(a\\\\b\\))"},
        {"high byte as octal", "\xE9", "(\\351)"},
        {"control byte as octal", std::string("a\nb\x01", 4), "(a\\012b\\001)"},
        {"empty", "", "()"},
        {"exactly 100 bytes breaks after the 101st character", hundred, "(" + hundred + "\\\r\n)"},
        {"99 bytes stay plain", std::string(99, 'y'), "(" + std::string(99, 'y') + ")"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Escaped(c.in), c.out);
    }
    // Escapes count towards the line length: 40 high bytes are 160 characters.
    const std::string escaped = Escaped(std::string(40, '\xFF'));
    // The parenthesis plus 25 escapes of 4 characters is exactly 101, so the break falls between
    // two escapes and splits none.
    EXPECT_EQ(escaped.substr(0, 101), "(" + [] { std::string s; for (int i = 0; i < 25; ++i) s += "\\377"; return s; }());
    EXPECT_EQ(escaped.substr(101, 3), "\\\r\n");
}

TEST(ObjectModel, RawStringsNamesAndNull)
{
    TPdfTestDevice device;
    TOruPDFString raw(device.Device.get());
    // Raw text is returned as it stands, without parentheses or escaping.
    raw.FRaw = true;
    raw.FText = "/Fields []";
    EXPECT_EQ(raw.GetAsString(), "/Fields []");
    TOruPDFName name(device.Device.get());
    name.FName = "Helvetica";
    EXPECT_EQ(name.GetAsString(), "/Helvetica");
    EXPECT_EQ(TOruPDFNull(device.Device.get()).GetAsString(), "null");
}

TEST(ObjectModel, Failures)
{
    TPdfTestDevice closed;
    TOruPDFDevice& device = *closed.Device;
    // Turns the outcome into text, so that a missing exception shows up as "no error" in the
    // failed comparison.
    const auto message = [](const std::function<void()>& action) {
        try
        {
            action();
        }
        catch (const TOruError& e)
        {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { device.WriteLine("x"); }), "Device not open");
    EXPECT_EQ(message([&] { device.WriteText("x"); }), "Device not open");
    // An object may be built without an owner; the error comes only when it is written.
    EXPECT_EQ(message([&] { TOruPDFNull(nullptr).WriteObject(); }), "Object has no owner");
    // The base class throws for both conversions, so a derived type has to override the ones it
    // supports.
    EXPECT_EQ(message([&] { TOruCustomPDFType(&device).GetAsString(); }), "AsString is not implemented for this obj");
    EXPECT_EQ(message([&] { TOruCustomPDFType(&device).SetAsString("", ""); }),
              "SetAsString is not implemented for this obj");
}

TEST(ObjectModel, DictionaryEndAndLoadFromStream)
{
    // The result is the index just past the matching ">>". In the nested case the inner dictionary
    // ends at 13 and is passed over, giving 20. Zero means the dictionary is never closed.
    EXPECT_EQ(FindDictionaryEnd("<</A 1>>"), 8u);
    EXPECT_EQ(FindDictionaryEnd("<</A <</B 2>> /C 3>> tail"), 20u);
    EXPECT_EQ(FindDictionaryEnd("<</A 1"), 0u);

    struct TCapture : TOruCustomPDFType
    {
        using TOruCustomPDFType::TOruCustomPDFType;
        // Records what LoadFromStream hands over; "none" remaining means that it was not called.
        void SetAsString(const std::string& text, std::string_view) override { Text = text; }
        std::string Text = "none";
    };
    const std::string file = "%PDF\n5 0 obj <</Type/Page/R <</X 1>>>>\nendobj";
    TCapture object(nullptr);
    // Offset 0 means there is nothing to load, even though a dictionary follows later in the text.
    object.LoadFromStream(file, 0);
    EXPECT_EQ(object.Text, "none");
    // "%PDF\n" is 5 characters and "5 0 obj" 7, so 12 points just behind the header. The text
    // passed on keeps the leading space and ends with the outer ">>".
    object.LoadFromStream(file, 12);
    EXPECT_EQ(object.Text, " <</Type/Page/R <</X 1>>>>");
    TCapture past(nullptr);
    // An offset beyond the end of the file is ignored without an error.
    past.LoadFromStream(file, 1000);
    EXPECT_EQ(past.Text, "none");
}
