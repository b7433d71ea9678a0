// Document lifecycle, file structure, pages, catalog and resources.
#include <gtest/gtest.h>

#include "support/OruPdfTestDevice.h"

namespace
{
// The object text "N 0 obj ... endobj" of object number in bytes.
std::string ObjectText(const std::string& bytes, int number)
{
    // The leading line feed keeps object 1 from being found inside "11 0 obj". It is left out of
    // the result, which ends right before "endobj". An unknown number gives an empty text.
    const std::string head = "\n" + std::to_string(number) + " 0 obj";
    const size_t at = bytes.find(head);
    if (at == std::string::npos)
        return "";
    return bytes.substr(at + 1, bytes.find("endobj", at) - at - 1);
}
}

// Checks the file at fixed positions, then follows the way a reader takes: from the end of the
// file to the startxref number and from there to the cross-reference table.
TEST(Document, EmptyDocumentIsCompleteAndPointsAtItsXref)
{
    TPdfTestDevice t;
    TOruPDFDevice& device = *t.Device;
    ASSERT_TRUE(device.BeginDoc(576, 800, 72, 0));
    device.EndDoc();
    const std::string bytes = t.Bytes();
    EXPECT_EQ(bytes.substr(0, 10), "%PDF-1.4\r\n");
    // The offsets add up from the line lengths: 10 bytes for the version, 7 for this line and 14
    // for the next, so the first object starts at byte 31. Bytes above 127 in this comment line
    // mark the file as binary for programs that transfer it.
    EXPECT_EQ(bytes.substr(10, 7), "%\xE2\xE3\xCF\xD3\r\n");
    EXPECT_EQ(bytes.substr(17, 14), "%Quov 270[0]\r\n");
    EXPECT_EQ(bytes.substr(31, 13), "1 0 obj \r<<\r\n");          // the information dictionary

    // The "0 " after the line end makes this match the table itself and not the word startxref,
    // which ends in the same letters.
    const size_t xref = bytes.rfind("xref\r\n0 ");
    ASSERT_NE(xref, std::string::npos);
    const size_t startxref = bytes.rfind("startxref\r\n");
    // "startxref" and its line end take 11 bytes. The digits from there to the next line end must
    // be the byte position of the table found above.
    EXPECT_EQ(bytes.substr(startxref + 11, bytes.find("\r\n", startxref + 11) - startxref - 11), std::to_string(xref));
    EXPECT_EQ(bytes.substr(bytes.size() - 7), "%%EOF\r\n");
    EXPECT_NE(bytes.find("/ID[<00112233445566778899aabbccddeeff><00112233445566778899aabbccddeeff>]"),
              std::string::npos);
    EXPECT_NE(bytes.find("/Info 1 0 R"), std::string::npos);
    EXPECT_EQ(bytes.find("undef"), std::string::npos);

    // Readers refuse a document without pages: end document adds one empty page.
    EXPECT_NE(bytes.find("/Count 1\r\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("/ProcSet [/PDF/Text/ImageC]\r\n>> \r"), std::string::npos);
    EXPECT_NE(bytes.find("/PageMode/UseNone\r\n"), std::string::npos);
    const std::string path = CheckedFile(t, "empty.pdf");
    EXPECT_NE(RunCommand("pdfinfo '" + path + "'").Output.find("Pages:           1"), std::string::npos);
}

TEST(Document, HeaderVersionOfThePlainDevice)
{
    // The version depends on the settings: option 0x0200 raises it to 1.3 and 128-bit encryption
    // to 1.4, while 40-bit encryption leaves it at 1.2.
    const struct { const char* name; uint16_t options; uint8_t flags; uint8_t keyLength; const char* line; } kCases[] = {
        {"default", 0, 0, 0, "%PDF-1.2"},
        {"pdf 1.3 option", 0x0200, 0, 0, "%PDF-1.3"},
        {"128-bit encryption", 0, 0x01, 1, "%PDF-1.4"},
        {"40-bit encryption", 0, 0x01, 0, "%PDF-1.2"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        TPdfTestDevice t(false);
        t.Device->FSettings.DrawOptions = c.options;
        t.Device->FSettings.SecurityFlags = c.flags;
        t.Device->FSettings.KeyLength = c.keyLength;
        t.Device->BeginDoc(576, 800, 72, 0);
        // The header is written as soon as the document begins, so it can be checked without
        // EndDoc. Settings that affect the version must therefore be in place before BeginDoc.
        EXPECT_EQ(t.Bytes().substr(0, 8), c.line);
        // The options appear in decimal, so 0x0200 is written as 512.
        EXPECT_NE(t.Bytes().find("%Quov 270[" + std::to_string(c.options) + "]\r\n"), std::string::npos);
    }
}

TEST(Document, PagesSizesRotationAndMediaBox)
{
    TPdfTestDevice t;
    TOruPDFDevice& device = *t.Device;
    // Without the information dictionary the first page becomes object 1, and the object numbers
    // expected below depend on that.
    device.FInfoBlock.DontSaveInfo = true;
    device.BeginDoc(576, 800, 72, 0);
    device.StartPage(0, 0, 72, 72, 0);                // first page: the default size
    device.EndPage();
    // 1200 units at 144 dpi are 1200 * 72 / 144 = 600 points. The height of 0 leaves the 800
    // points in force.
    device.StartPage(1200, 0, 144, 144, 90);          // width 600 pt, height kept
    device.EndPage();
    device.StartPage(0, 0, 0, 0, 270);                // keeps 600 x 800
    device.EndPage();
    device.EndDoc();
    const std::string bytes = t.Bytes();
    // Objects: page 1 = 1, its tree = 2 (numbered on reference), resources 3, then pages 4 and 5.
    const std::string first = ObjectText(bytes, 1);
    // The first page has the default size and no rotation, so neither /MediaBox nor /Rotate is
    // written for it. The comparison covers the whole object and would show any extra entry.
    EXPECT_EQ(first, "1 0 obj \r<<\r\n/Type/Page\r\n/Parent 2 0 R\r\n/Resources 3 0 R\r\n>> \r");
    EXPECT_NE(ObjectText(bytes, 4).find("/Rotate 90\r\n/Resources 3 0 R\r\n/MediaBox [0 0 600 800]\r\n"),
              std::string::npos);
    EXPECT_NE(ObjectText(bytes, 5).find("/Rotate 270\r\n"), std::string::npos);
    // The third page passed no size and still carries 600 x 800, so a size set by one page stays
    // in force for the pages after it.
    EXPECT_NE(ObjectText(bytes, 5).find("/MediaBox [0 0 600 800]"), std::string::npos);
    EXPECT_NE(ObjectText(bytes, 2).find("/Kids [ 1 0 R\r\n4 0 R\r\n5 0 R ]\r\n/Count 3\r\n"), std::string::npos);
    const std::string path = CheckedFile(t, "pages.pdf");
    const std::string info = RunCommand("pdfinfo -f 1 -l 3 '" + path + "'").Output;
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    2 size:  600 x 800 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    2 rot:   90"), std::string::npos) << info;
}

// A page may collect several content streams, and they are referenced in the order in which they
// were added, because together they form one sequence of drawing commands.
TEST(Document, ContentStreamsOfAPage)
{
    TPdfTestDevice t;
    TOruPDFDevice& device = *t.Device;
    device.FInfoBlock.DontSaveInfo = true;
    device.BeginDoc(576, 800, 72, 0);
    device.StartPage(0, 0, 72, 72, 0);
    // The first call creates the content stream of the open page. Later calls find it in place and
    // just confirm that output is possible.
    EXPECT_TRUE(device.CheckOutput());
    TOruPDFStream* first = device.FContent;
    EXPECT_TRUE(device.CheckOutput());
    EXPECT_EQ(device.FContent, first);                // one stream until the page ends
    for (int i = 0; i < 8; ++i)
    {
        // BeginData comes before any text is appended, and the finished stream is moved into the
        // page, so extra must not be used after AddContent.
        auto extra = std::make_unique<TOruPDFStream>(&device, 'T');
        extra->BeginData();
        extra->AppendText("0 0 m 10 10 l S\n");
        device.FCurrentPage->AddContent(std::move(extra));
    }
    device.EndPage();
    EXPECT_FALSE(device.CheckOutput());              // no page, no stream
    device.StartPage(0, 0, 72, 72, 0);               // nothing drawn: no /Contents
    device.EndPage();
    device.EndDoc();
    const std::string bytes = t.Bytes();
    // The stream from CheckOutput and the eight added ones make nine references. The array breaks
    // the line after the eighth.
    EXPECT_NE(bytes.find("/Count 9\r\n/Contents [ 1 0 R 2 0 R 3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R \n9 0 R ]\r\n"),
              std::string::npos);
    // The search resumes 10 characters after the first hit, past the key itself, and has to find
    // no second one.
    EXPECT_EQ(bytes.find("/Contents", bytes.find("/Contents") + 10), std::string::npos);   // page 2 has none
    const std::string path = CheckedFile(t, "contents.pdf");
    // Nothing was drawn into the first stream, so it holds just a balanced pair that saves and
    // restores the graphics state.
    EXPECT_EQ(RunCommand("qpdf --show-object=1 --filtered-stream-data '" + path + "'").Output, "q Q ");
}

// With a single stream, /Contents is a plain reference instead of an array. The compressed stream
// must also name its filter so that readers can unpack it.
TEST(Document, OneContentStreamIsReferencedDirectly)
{
    TPdfTestDevice t;
    TOruPDFDevice& device = *t.Device;
    device.FInfoBlock.DontSaveInfo = true;
    device.FSettings.Compression = 3;
    device.BeginDoc(576, 800, 72, 0);
    device.StartPage(0, 0, 72, 72, 0);
    device.CheckOutput();
    device.EndPage();
    device.EndDoc();
    const std::string bytes = t.Bytes();
    EXPECT_NE(bytes.find("/Contents 1 0 R\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("1 0 obj \r<</Length "), std::string::npos);
    EXPECT_NE(bytes.find("\n/Filter [/FlateDecode] >>\r\nstream\n"), std::string::npos);
    CheckedFile(t, "one-content.pdf");
}

// Walks through calls in the wrong order. Some raise an error, some send a message to the host,
// and a second StartPage does both. The device has to stay usable after each of them.
TEST(Document, StateMachineMessagesAndErrors)
{
    TPdfTestDevice t;
    TOruPDFDevice& device = *t.Device;
    EXPECT_EQ(ErrorOf([&] { device.StartPage(0, 0, 0, 0, 0); }), "Device is not open!");
    EXPECT_EQ(ErrorOf([&] { device.CheckPageStarted(); }), "Device is not open!");
    EXPECT_EQ(ErrorOf([&] { device.EndDoc(); }), "Device not open");
    device.BeginDoc(576, 800, 72, 0);
    EXPECT_EQ(ErrorOf([&] { device.CheckPageStarted(); }), "Page has not been started!");

    // End page twice: message 7 the second time, nothing else.
    device.StartPage(0, 0, 0, 0, 0);
    device.CheckPageStarted();
    device.EndPage();
    // The size is taken after the first EndPage, so anything the repeated call writes would change
    // it.
    const size_t size = t.Bytes().size();
    device.EndPage();
    EXPECT_EQ(t.Bytes().size(), size);
    ASSERT_EQ(t.Messages.size(), 1u);
    EXPECT_EQ(t.Messages[0], std::make_pair(7, std::string("Page has not been started")));

    // Start page while one is open: message 8, the open page is written, an error.
    device.StartPage(0, 0, 0, 0, 0);
    // The failing call closes the open page but does not start a new one. The caller has to call
    // StartPage again after the error.
    EXPECT_EQ(ErrorOf([&] { device.StartPage(0, 0, 0, 0, 0); }), "Last Page has not been closed!");
    EXPECT_EQ(t.Messages.back(), std::make_pair(8, std::string("Page already started")));
    EXPECT_FALSE(device.FPageOpen);
    // One page comes from the first section and one from the interrupted start, so the page that
    // was open during the error is not lost.
    EXPECT_EQ(device.FCatalog->FPages->FKids.size(), 2u);

    // End document ends an open page first.
    device.StartPage(0, 0, 0, 0, 0);
    // The page is still open here. EndDoc must close it before the page tree is written, which
    // gives the third page in /Count.
    device.EndDoc();
    EXPECT_FALSE(device.FDocOpen);
    EXPECT_NE(t.Bytes().find("/Count 3"), std::string::npos);
    CheckedFile(t, "states.pdf");
}

// A second BeginDoc does not finish the first document. The output starts afresh, and neither the
// old page nor its content may reach the new file.
TEST(Document, BeginWhileOpenAbandonsTheFirstDocument)
{
    TPdfTestDevice t;
    TOruPDFDevice& device = *t.Device;
    device.BeginDoc(576, 800, 72, 0);
    device.StartPage(0, 0, 0, 0, 0);
    device.CheckOutput();
    device.BeginDoc(612, 792, 72, 0);
    // Looked up before EndDoc, which adds an empty page of its own to a document without pages and
    // would make the search succeed.
    EXPECT_EQ(t.Bytes().find("/Type/Page\r\n"), std::string::npos);
    device.EndDoc();
    EXPECT_NE(t.Bytes().find("/MediaBox [0 0 612 792]"), std::string::npos);
    CheckedFile(t, "abandoned.pdf");
}

// In read-only mode a document can be begun and ended, but pages are refused and no output
// appears, neither under the preset name nor through SaveOutput.
TEST(Document, ReadOnlyModeWritesNothing)
{
    TPdfTestDevice t;
    TOruPDFDevice& device = *t.Device;
    device.FSettings.ReadOnly = 1;
    device.FOutputName = TestTempPath("never.pdf");
    device.BeginDoc(576, 800, 72, 0);
    // A file name is set, yet the output goes to memory. This is what keeps BeginDoc from creating
    // the file.
    EXPECT_TRUE(dynamic_cast<TOruMemoryOutput*>(device.FOutput.get()) != nullptr);
    EXPECT_EQ(ErrorOf([&] { device.StartPage(0, 0, 0, 0, 0); }), "PDF Engine in read-only mode!");
    device.EndDoc();
    EXPECT_EQ(t.Bytes(), "");
    const std::string saved = TestTempPath("saved.pdf");
    device.SaveOutput(saved);
    // test -e exits with 1 when the path does not exist. SaveOutput must not even leave an empty
    // file behind.
    EXPECT_EQ(RunCommand("test -e '" + saved + "'").ExitCode, 1);
    EXPECT_EQ(RunCommand("test -e '" + device.FOutputName + "'").ExitCode, 1);
}

TEST(Document, FileOutputAndItsFailure)
{
    TPdfTestDevice t;
    TOruPDFDevice& device = *t.Device;
    // The directory in this path does not exist, so the file cannot be created. The host gets
    // message 3 and the caller an error, each with its own wording.
    device.FOutputName = TestTempPath("nodir") + "/sub/out.pdf";
    EXPECT_EQ(ErrorOf([&] { device.BeginDoc(576, 800, 72, 0); }), "Cannot create file " + device.FOutputName);
    ASSERT_EQ(t.Messages.size(), 1u);
    EXPECT_EQ(t.Messages[0], std::make_pair(3, "Cannot open file " + device.FOutputName));
    // After the failure the device counts as closed, so the same device can begin a document again
    // once the name is corrected.
    EXPECT_FALSE(device.FDocOpen);

    device.FOutputName = TestTempPath("out.pdf");
    device.BeginDoc(576, 800, 72, 0);
    device.StartPage(0, 0, 0, 0, 0);
    device.EndPage();
    // A copy taken while the file is open, under another name.
    const std::string copy = TestTempPath("copy.pdf");
    device.SaveOutput(copy);
    device.EndDoc();
    EXPECT_EQ(device.FOutput, nullptr);                // a file output is closed at the end
    std::string report;
    EXPECT_TRUE(QpdfCheckPasses(device.FOutputName, &report)) << report;
    // The copy was taken before the document ended, so it lacks the rest of the file. What it
    // holds must equal the beginning of the finished file byte for byte.
    EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(device.FOutputName).substr(0, ReadFileBytes(copy).size()));
}

// A call with count 0 and no buffer asks for the size, and the result is 0 as long as there is no
// output. With a buffer, the count limits how many bytes are written.
TEST(Document, CopyOutputNeverWritesPastTheHostBuffer)
{
    TPdfTestDevice t;
    TOruPDFDevice& device = *t.Device;
    EXPECT_EQ(device.CopyOutput(0, nullptr), 0);       // no output yet
    device.BeginDoc(576, 800, 72, 0);
    device.EndDoc();
    const std::string bytes = t.Bytes();
    const auto size = static_cast<int32_t>(bytes.size());
    EXPECT_EQ(device.CopyOutput(0, nullptr), size);

    // The 100 bytes are copied to the middle of a buffer of 200. The 50 marks on either side show
    // whether anything is written outside the range, and the result is the full size although less
    // was copied.
    std::string buffer(200, '#');
    EXPECT_EQ(device.CopyOutput(100, buffer.data() + 50), size);
    EXPECT_EQ(buffer.substr(0, 50), std::string(50, '#'));
    EXPECT_EQ(buffer.substr(50, 100), bytes.substr(0, 100));
    EXPECT_EQ(buffer.substr(150), std::string(50, '#'));

    std::string large(size + 10, '#');
    // When the count exceeds the size, the count itself is returned, but just the existing bytes
    // are copied and the last 10 marks stay. The result is therefore not the number of bytes
    // written.
    EXPECT_EQ(device.CopyOutput(size + 10, large.data()), size + 10);
    EXPECT_EQ(large.substr(0, bytes.size()), bytes);
    EXPECT_EQ(large.substr(bytes.size()), std::string(10, '#'));

    device.CloseOutput();
    EXPECT_EQ(device.CopyOutput(0, nullptr), 0);
}

// Runs the settings for page mode and open action through a finished file. Values the catalog does
// not know lead to no entry at all instead of a default.
TEST(Document, CatalogPageModeAndOpenAction)
{
    // Page modes 0 to 3 give UseNone, UseOutlines, UseThumbs and FullScreen, and 9 writes no mode.
    // Actions 1, 2 and 3 open the page with Fit, FitV and FitH, and 4 writes none. In the cases
    // with a page that page is object 1, as no information dictionary comes before it.
    const struct { uint8_t mode; uint8_t action; bool page; const char* expected; const char* absent; } kCases[] = {
        {1, 2, true, "/PageMode/UseOutlines\r\n/OpenAction <</Type/Action/S/GoTo/D[1 0 R/FitV]>>\r\n", nullptr},
        {3, 1, true, "/PageMode/FullScreen\r\n/OpenAction <</Type/Action/S/GoTo/D[1 0 R/Fit]>>\r\n", nullptr},
        {2, 3, true, "/PageMode/UseThumbs\r\n/OpenAction <</Type/Action/S/GoTo/D[1 0 R/FitH]>>\r\n", nullptr},
        {9, 4, true, "/Pages 2 0 R\r\n>> ", "/OpenAction"},
        // Without pages of its own the document gets an empty one, which the action opens.
        {0, 1, false, "/PageMode/UseNone\r\n/OpenAction <</Type/Action/S/GoTo/D[", nullptr},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.action));
        TPdfTestDevice t;
        TOruPDFDevice& device = *t.Device;
        device.FInfoBlock.DontSaveInfo = true;
        device.FSettings.PageMode = c.mode;
        device.FSettings.OpenAction = c.action;
        device.BeginDoc(576, 800, 72, 0);
        // The last case skips the page, and its expected text stops before the object number,
        // since the empty page added at the end is numbered differently.
        if (c.page)
        {
            device.StartPage(0, 0, 0, 0, 0);
            device.EndPage();
        }
        device.EndDoc();
        EXPECT_NE(t.Bytes().find(c.expected), std::string::npos) << t.Bytes();
        if (c.absent)
        {
            EXPECT_EQ(t.Bytes().find(c.absent), std::string::npos);
        }
        CheckedFile(t, "catalog.pdf");
    }
}

// Covers the fixed entries, the free ones from the host and the switch that omits the dictionary.
// Texts are escaped and free keys are made into valid PDF names.
TEST(Document, InformationDictionary)
{
    TPdfTestDevice t;
    TOruPDFDevice& device = *t.Device;
    device.BeginDoc(576, 800, 72, 0);
    // The dictionary is already in the output after BeginDoc, with empty entries included. Changes
    // to FInfoBlock therefore take effect with the next document, which is why a new one is begun
    // below.
    EXPECT_EQ(ObjectText(t.Bytes(), 1),
              "1 0 obj \r<<\r\n/Producer()\n/Author()\n/Title()\n/Subject()\n/Keywords()\n/CreationDate()\n"
              "/ModDate()\n/Creator(Quov by Korvane GmbH)\r\n>> \r");
    device.EndDoc();

    TOruDeviceInfoBlock& info = device.FInfoBlock;
    info.Author = "Anna (Ed.)";
    // The byte E9 is written as its octal escape \\351, which keeps the dictionary free of bytes
    // above 127.
    info.Title = "R\xE9sum\xE9";
    info.Date = "D:20240517134530";
    // Entries end at CR, LF or both, and each is split at its first equals sign, so Last keeps
    // "x=y". Spaces around the key are removed, one inside becomes an underscore, and the value
    // keeps its leading space. Lines without an equals sign or without a key are dropped, as are
    // creator and PRODUCER, which would repeat fixed entries in another case. Characters not
    // allowed in a name turn into # and two hex digits, such as #28 for the parenthesis.
    info.OtherInfoTexts = "Company = Acme\r\nMy Key=v\ncreator=X\rPRODUCER=Y\nno equals\n =empty key\nLast=x=y\n"
                          "A(b=1\nC/D#=2\nE\xE9=3";
    device.BeginDoc(576, 800, 72, 0);
    device.StartPage(0, 0, 0, 0, 0);        // poppler opens documents with pages only
    device.EndPage();
    device.EndDoc();
    const std::string dict = ObjectText(t.Bytes(), 1);
    EXPECT_NE(dict.find("/Author(Anna \\(Ed.\\))\n/Title(R\\351sum\\351)\n"), std::string::npos) << dict;
    EXPECT_NE(dict.find("/CreationDate(D:20240517134530)\n"), std::string::npos);
    EXPECT_NE(dict.find("/Creator(Quov by Korvane GmbH)\n/Company( Acme)\n/My_Key(v)\n/Last(x=y)\n"
                        "/A#28b(1)\n/C#2FD#23(2)\n/E#E9(3)\r\n"),
              std::string::npos)
        << dict;
    EXPECT_EQ(dict.find("(X)"), std::string::npos);
    const std::string path = CheckedFile(t, "info.pdf");
    const std::string pdfinfo = RunCommand("pdfinfo '" + path + "'").Output;
    EXPECT_NE(pdfinfo.find("Author:          Anna (Ed.)"), std::string::npos) << pdfinfo;
    EXPECT_NE(pdfinfo.find("Creator:         Quov by Korvane GmbH"), std::string::npos) << pdfinfo;

    // DontSaveInfo: no dictionary and no /Info in the trailer.
    info.DontSaveInfo = true;
    device.BeginDoc(576, 800, 72, 0);
    device.EndDoc();
    EXPECT_EQ(t.Bytes().find("/Info"), std::string::npos);
    EXPECT_EQ(t.Bytes().find("/Encrypt"), std::string::npos);
}

// BeginPicture and EndPicture wrap the page calls for a host that works picture by picture.
// BeginPicture answers false instead of raising an error when there is no document or a page is
// open.
TEST(Document, PictureHooksStartAndEndPages)
{
    TPdfTestDevice t;
    TOruPDFDevice& device = *t.Device;
    EXPECT_FALSE(device.BeginPicture(100, 100, 72, 72));   // no document
    device.FInfoBlock.DontSaveInfo = true;
    device.BeginDoc(576, 800, 72, 0);
    // Unequal resolutions: the smaller is raised and its dimension scaled.
    EXPECT_TRUE(device.BeginPicture(600, 300, 300, 150));
    EXPECT_FALSE(device.BeginPicture(100, 100, 72, 72));   // a page is open
    // 600 units at 300 dpi are 2 inches, or 144 points. The height of 300 at 150 dpi is also 2
    // inches: with the resolution raised to 300 it becomes 600 units and still gives 144.
    EXPECT_EQ(device.FPageWidth, 144);
    EXPECT_EQ(device.FPageHeight, 144);
    EXPECT_EQ(device.FXRes, 300);
    EXPECT_EQ(device.FYRes, 300);
    // With false the page stays open, so more can be drawn on it. It takes a call with true to end
    // the page.
    device.EndPicture(false);
    EXPECT_TRUE(device.FPageOpen);
    device.EndPicture(true);
    EXPECT_FALSE(device.FPageOpen);
    device.EndDoc();
    CheckedFile(t, "picture.pdf");
}
