// Stream filters and stream objects, each checked against an independent decoder.
#include <gtest/gtest.h>
#include <zlib.h>

#include "support/OruPdfTestDevice.h"

namespace
{
// uncompress needs the whole output buffer up front, so it is sized by a generous ratio: 100
// packed bytes get 100 * 20 + 1024 = 3024. Corrupt input or a result that does not fit gives the
// marker text, which makes the caller's comparison fail visibly.
std::string Inflate(const std::string& data)
{
    std::string out(data.size() * 20 + 1024, '\0');
    uLongf size = out.size();
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                   data.size()) != Z_OK)
        return "<inflate failed>";
    // uncompress has replaced size, which held the capacity, with the real byte count. Without
    // this cut the zero padding would stay in the result.
    out.resize(size);
    return out;
}

// Some page content with repeats, long enough to compress.
std::string SampleContent()
{
    std::string s;
    for (int i = 0; i < 200; ++i)
        s += "q 1 0 0 1 " + std::to_string(i) + " 20 cm 0 0 m 100 100 l S Q\n";
    // The 3000 spaces exceed the 127-byte cap of one repeat run. The explicit length 4 is
    // required, because the literal starts with a zero byte and would otherwise be read as empty.
    // 0x80 is also the run-length end marker, so here it has to survive as plain data.
    s += std::string(3000, ' ') + std::string("\0\x01\xFF\x80", 4);
    return s;
}

// A complete one-page document whose only content stream carries data, with the
// given compression and armour; qpdf's decoded view of that stream is returned.
std::string RoundTripThroughQpdf(uint8_t compression, uint8_t armour, const std::string& data, std::string* filters)
{
    TPdfTestDevice t;
    TOruPDFDevice& device = *t.Device;
    device.FSettings.Compression = compression;
    device.FSettings.AsciiArmour = armour;
    device.BeginDoc(576, 800, 72, 0);
    device.StartPage(0, 0, 72, 72, 0);
    device.CheckOutput();
    TOruPDFStream* content = device.FContent;
    // The number is kept because it is needed again after EndDoc, to find the object in the saved
    // file and to name it to qpdf.
    const int32_t number = content->GetObjectNumber();
    device.EndOutput();
    // The swap has to come after EndOutput and before EndPage: the new data then pass through the
    // normal compression and armour on their way to the file.
    content->FData = data;      // replaces what the content generator wrote
    device.EndPage();
    device.EndDoc();
    const std::string path = t.SaveTemp("filter.pdf");
    std::string report;
    EXPECT_TRUE(QpdfCheckPasses(path, &report)) << report;
    const std::string bytes = ReadFileBytes(path);
    const size_t at = bytes.find(std::to_string(number) + " 0 obj");
    // Copies the text from the object header up to the first ">>", which is enough for a flat
    // stream dictionary. Callers that pass null skip this, and an object that is not found gives
    // an empty text.
    if (filters)
        *filters = at == std::string::npos ? "" : bytes.substr(at, bytes.find(">>", at) - at);
    // qpdf undoes the listed filters itself, so the comparison does not depend on this library's
    // own decoders.
    return RunCommand("qpdf --show-object=" + std::to_string(number) + " --filtered-stream-data '" + path + "'")
        .Output;
}
}

TEST(Filters, FlateIsAStandardZlibStream)
{
    const std::string data = SampleContent();
    // Level 0 stores without compressing but still has to produce a valid zlib wrapper, so it
    // takes the same path as the others.
    for (const int level : {0, 1, Z_DEFAULT_COMPRESSION, 9})
    {
        SCOPED_TRACE(level);
        std::string packed;
        ASSERT_TRUE(FlateCompress(data, level, packed));
        // zlib decodes first: a mistake shared by FlateCompress and FlateDecompress would still
        // pass the round trip below.
        EXPECT_EQ(Inflate(packed), data);
        std::string back;
        ASSERT_TRUE(FlateDecompress(packed, back));
        EXPECT_EQ(back, data);
    }
    // A failed decompression must leave the caller's string alone, so it starts with a known
    // value.
    std::string back = "unchanged";
    EXPECT_FALSE(FlateDecompress("not zlib data", back));
    EXPECT_EQ(back, "unchanged");
}

TEST(Filters, RunLengthRuns)
{
    // A length byte n up to 127 announces n + 1 literal bytes, one above 128 repeats the next byte
    // 257 - n times, and 0x80 ends the data. For 130 z's, 0x82 gives 257 - 130 = 127 copies and
    // 0xFE gives the other 3. Literals such as "\x02" "abc" are split because a hex escape would
    // swallow the letters a to f that follow it.
    const struct { const char* name; std::string in; std::string out; } kCases[] = {
        {"literal", "abc", std::string("\x02" "abc\x80", 5)},
        {"repeat of two", "aa", std::string("\xFF" "a\x80", 3)},
        {"literal then repeat", "abccc", std::string("\x01" "ab\xFE" "c\x80", 6)},
        {"repeat then literal", "aaab", std::string("\xFE" "a\x00" "b\x80", 5)},
        {"run capped at 127", std::string(130, 'z'), std::string("\x82z\xFEz\x80", 5)},
        {"empty", "", ""},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunLengthEncodeBytes(c.in), c.out);
    }
    // A literal run holds at most 128 bytes.
    std::string distinct;
    // Upper and lower case alternate, so no two neighbours are equal and the encoder finds nothing
    // to repeat.
    for (int i = 0; i < 130; ++i)
        distinct += static_cast<char>(i % 2 ? 'a' + i % 20 : 'A' + i % 20);
    const std::string packed = RunLengthEncodeBytes(distinct);
    // 127 announces 128 literal bytes at indexes 1 to 128. The next length byte is therefore at
    // 129, and its value 1 covers the 2 bytes left of 130.
    EXPECT_EQ(static_cast<uint8_t>(packed[0]), 127);
    EXPECT_EQ(static_cast<uint8_t>(packed[129]), 1);
}

TEST(Filters, Ascii85AndAsciiHexText)
{
    // Only a full group of four zero bytes shortens to z. The single zero byte in the next check
    // is a partial group, where n bytes become n + 1 characters, hence "!!".
    EXPECT_EQ(Ascii85EncodeBytes(std::string(4, '\0')), "z~>\n");
    EXPECT_EQ(Ascii85EncodeBytes(std::string(1, '\0')), "!!~>\n");
    EXPECT_EQ(Ascii85EncodeBytes("Man "), "9jqo^~>\n");
    EXPECT_EQ(Ascii85EncodeBytes(""), "~>\n");
    EXPECT_EQ(AsciiHexEncodeBytes("\x01\xAB"), "01ab>\n");
    const std::string hex = AsciiHexEncodeBytes(std::string(41, 'A'));
    std::string expected;
    for (int i = 0; i < 40; ++i)
        expected += "41";
    EXPECT_EQ(hex, expected + "\n41>\n");         // a line feed after every 40 input bytes

    // Lines break at 80 counted characters.
    const std::string long85 = Ascii85EncodeBytes(std::string(400, 'q'));
    size_t longest = 0;
    size_t start = 0;
    // The index runs one past the end so that a last line without a line feed would be measured
    // too. The 400 bytes form 100 groups and so 500 characters, which forces several breaks.
    for (size_t i = 0; i <= long85.size(); ++i)
        if (i == long85.size() || long85[i] == '\n')
        {
            longest = std::max(longest, i - start);
            start = i + 1;
        }
    EXPECT_LE(longest, 80u);
    EXPECT_EQ(Ascii85DecodeBytes(long85), std::string(400, 'q'));

    EXPECT_EQ(Ascii85DecodeBytes("9jqo^~>"), "Man ");
    // The decoder skips the space; z yields four zero bytes and the partial group "!!" one more,
    // five in total.
    EXPECT_EQ(Ascii85DecodeBytes("z !!~>"), std::string(5, '\0'));
    // The brace lies above 'u', the highest base-85 digit, so it must be rejected rather than
    // folded into the value.
    EXPECT_THROW(Ascii85DecodeBytes("9j{o^~>"), TOruError);
}

TEST(Filters, StreamFiltersDecodeWithQpdf)
{
    const std::string data = SampleContent();
    // Filters are named in decoding order. Armour is applied last when writing, so it comes first
    // in the list.
    const struct { const char* name; uint8_t compression; uint8_t armour; const char* filter; } kCases[] = {
        {"none", 0, 0, ""},
        {"flate fast", 3, 0, "/Filter [/FlateDecode]"},
        {"flate best", 1, 0, "/Filter [/FlateDecode]"},
        {"run length", 2, 0, "/Filter [/RunLengthDecode]"},
        {"ascii85 over flate", 3, 1, "/Filter [/ASCII85Decode/FlateDecode]"},
        {"ascii hex", 0, 2, "/Filter [/ASCIIHexDecode]"},
        {"ascii85 over run length", 2, 1, "/Filter [/ASCII85Decode/RunLengthDecode]"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        std::string dictionary;
        EXPECT_EQ(RoundTripThroughQpdf(c.compression, c.armour, data, &dictionary), data);
        const bool hasFilter = dictionary.find("/Filter") != std::string::npos;
        // This also proves that a row without filter text produces no /Filter. The search below
        // cannot show that, since an empty text is found in any string.
        EXPECT_EQ(hasFilter, *c.filter != 0) << dictionary;
        EXPECT_NE(dictionary.find(c.filter), std::string::npos) << dictionary;
    }
}

TEST(Filters, StreamObjectBytes)
{
    TPdfTestDevice t;
    TOruPDFDevice& device = *t.Device;
    device.FInfoBlock.DontSaveInfo = true;
    device.BeginDoc(576, 800, 72, 0);

    // Empty data, no filters.
    TOruPDFStream empty(&device, 'X');
    empty.BeginData();
    size_t mark = t.Bytes().size();
    empty.WriteStream();
    EXPECT_EQ(t.Bytes().substr(mark), "1 0 obj \r<</Length 0 >>\r\nstream\n\nendstream\r\nendobj\n");
    // The list is indexed by object number, and the entry holds the offset where "1 0 obj" begins.
    EXPECT_EQ(device.FXRef[1], XRefEntry(static_cast<int64_t>(mark)));

    // RunLength on data without repeats leaves them unfiltered; /Length1 follows.
    device.FSettings.Compression = 2;
    TOruPDFStream font(&device, 'F');
    font.BeginData();
    font.AppendText("abcdef");
    font.FLength1 = 5000;
    font.FExtraEntries = "/Subtype/Type1C";
    mark = t.Bytes().size();
    font.WriteStream();
    EXPECT_EQ(t.Bytes().substr(mark),
              "2 0 obj \r<</Subtype/Type1C/Length 6 /Length1 5000 >>\r\nstream\nabcdef\nendstream\r\nendobj\n");

    // Data already in an image filter keep that single filter.
    device.FSettings.Compression = 3;
    TOruPDFStream jpeg(&device, 'I');
    jpeg.BeginData();
    jpeg.AppendText(std::string(500, 'j'));
    jpeg.AddDctFilter(false);
    mark = t.Bytes().size();
    jpeg.WriteStream();
    EXPECT_NE(t.Bytes().find("/Length 500\n/Filter [/DCTDecode] >>", mark), std::string::npos);
    // One image filter per stream: a second one is refused, whether of the same kind or another.
    EXPECT_THROW(jpeg.AddDctFilter(true), TOruError);
    EXPECT_THROW(jpeg.AddCcittFilter(true), TOruError);

    // Pass-through data keep the filter as read.
    TOruPDFStream raw(&device, 'X');
    // Compression is still 3 here, yet the 8 bytes and the filter text must come out untouched,
    // without the brackets used for filters the stream adds itself.
    raw.FIsRaw = true;
    raw.FRawFilter = "/LZWDecode";
    raw.FData = "rawbytes";
    mark = t.Bytes().size();
    raw.WriteStream();
    EXPECT_EQ(t.Bytes().substr(mark),
              "4 0 obj \r<</Length 8\n/Filter /LZWDecode >>\r\nstream\nrawbytes\nendstream\r\nendobj\n");
    device.EndDoc();
}

TEST(Filters, CompressionValuesChooseTheFlateLevel)
{
    // zlib writes the effort into its header: 78 01 for level 1, 78 DA for level 9.
    const struct { int value; const char* header; } kCases[] = {
        {3, "\x78\x01"}, {1, "\x78\xDA"}, {9, "\x78\xDA"}, {255, "\x78\xDA"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.value);
        TPdfTestDevice t;
        TOruPDFDevice& device = *t.Device;
        device.FInfoBlock.DontSaveInfo = true;
        device.BeginDoc(576, 800, 72, 0);
        device.FSettings.Compression = static_cast<uint8_t>(c.value);
        TOruPDFStream stream(&device, 'X');
        stream.BeginData();
        stream.AppendText(SampleContent());
        const size_t mark = t.Bytes().size();
        stream.WriteStream();
        const size_t data = t.Bytes().find("stream\n", mark);
        ASSERT_NE(data, std::string::npos);
        // "stream\n" is 7 characters long, so the two zlib header bytes start right after it.
        EXPECT_EQ(t.Bytes().substr(data + 7, 2), c.header);
    }
}

TEST(Filters, ContentStreamsMarkTheDrawingStateChanged)
{
    TPdfTestDevice t;
    TOruPDFDevice& device = *t.Device;
    device.FInfoBlock.DontSaveInfo = true;
    device.BeginDoc(576, 800, 72, 0);
    for (const char kind : {'T', 'X'})
    {
        SCOPED_TRACE(kind);
        // Needed on both passes: the 'T' pass leaves the flags set, and 'X' must start from clear
        // flags to show that it does not touch them.
        device.FDCStack.GetTextRotation();          // computes and caches the matrix and rotation
        ASSERT_EQ(device.DC().FMatrixDirty, 0);
        ASSERT_EQ(device.DC().FRotationDirty, 0);
        TOruPDFStream stream(&device, kind);
        stream.BeginData();
        EXPECT_EQ(device.DC().FMatrixDirty, kind == 'T' ? 1 : 0);
        EXPECT_EQ(device.DC().FRotationDirty, kind == 'T' ? 1 : 0);
    }
}

TEST(Filters, DecodeImportedData)
{
    TPdfTestDevice t;
    TOruPDFStream s(t.Device.get(), 'X');
    std::string packed;
    ASSERT_TRUE(FlateCompress("hello imported page", 9, packed));
    // Flate ran first and Ascii85 second, so FFilters lists them the other way round, outermost
    // first.
    s.FData = Ascii85EncodeBytes(packed);
    s.FFilters = "/ASCII85Decode/FlateDecode";
    s.FIsRaw = true;
    s.DecodeData();
    EXPECT_EQ(s.FData, "hello imported page");
    // Filters and raw flag must be cleared together with the decoding, otherwise the object would
    // still describe its plain data as encoded.
    EXPECT_EQ(s.FFilters, "");
    EXPECT_FALSE(s.FIsRaw);

    TOruPDFStream broken(t.Device.get(), 'X');
    broken.FData = "garbage";
    broken.FFilters = "/FlateDecode";
    try
    {
        broken.DecodeData();
        // Without this line a call that does not throw would let the test pass. The try block is
        // used because the message is checked as well as the type.
        ADD_FAILURE() << "no error";
    }
    catch (const TOruError& e)
    {
        EXPECT_STREQ(e.what(), "Problem in input PDF file");
    }
}
