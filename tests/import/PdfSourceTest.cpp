// Reading existing PDF files: pages, decoded content, boxes, resources and the failures.
#include <gtest/gtest.h>

#include <functional>

#include "support/OruTestFiles.h"
#include "support/OruTestPdf.h"
#include "common/OruError.h"
#include "import/OruPdfSource.h"

namespace
{
// Runs the callback and returns the text of the TOruError it throws, so a failure can be compared
// as a plain string. The text "no error" stands for a normal return and makes a missing failure
// show up in the comparison. An exception of another type is not caught here and fails the test.
std::string ErrorOf(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const TOruError& e)
    {
        return e.what();
    }
    return "no error";
}

// Writes the bytes to a file in the test's temporary directory and returns its path, for the cases
// that need OpenFile or an external tool instead of OpenMemory.
std::string WriteTemp(const std::string& bytes, const std::string& name)
{
    const std::string path = TestTempPath(name);
    WriteFileBytes(path, bytes);
    return path;
}

// Two pages below an intermediate node that gives box, rotation and resources; page 2 has its
// own box of real numbers and its own, empty resources.
std::string TreePdf()
{
    // Object 4 has neither box, rotation nor resources, so they must come from object 3; object 5
    // replaces box and resources but still takes the rotation. Both pages share content stream 6.
    // The numbers 7 and 8 stay unused, so the objects are not numbered without gaps.
    return TOruTestPdf()
        .Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 2 >>")
        .Object(3, "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 /MediaBox [0 0 300 400] "
                   "/Rotate 90 /Resources << /Font << /F1 9 0 R >> >> >>")
        .Object(4, "<< /Type /Page /Parent 3 0 R /Contents 6 0 R >>")
        .Object(5, "<< /Type /Page /Parent 3 0 R /MediaBox [10 20 595.276 841.89] /Contents 6 0 R "
                   "/Resources << >> >>")
        .Stream(6, "/Filter /FlateDecode", Deflated("0 0 m 10 10 l S"))
        .Object(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
        .Trailer("/Root 1 0 R")
        .Bytes();
}
}

TEST(PdfSource, ReadsPagesBoxesResourcesAndDecodedContent)
{
    auto source = TOruPdfSource::OpenMemory(TreePdf());
    ASSERT_EQ(source->PageCount(), 2);

    // The stored stream has no line end; PageContent adds one after the stream, which is what
    // later keeps joined streams apart.
    EXPECT_EQ(source->PageContent(0), "0 0 m 10 10 l S\n");
    const TOruPdfBox inherited = source->MediaBox(0);
    EXPECT_EQ(inherited.Width(), 300);
    EXPECT_EQ(inherited.Height(), 400);
    EXPECT_EQ(source->Rotation(0), 90);
    // Get follows the reference 9 0 R to the font dictionary and still reports the number of the
    // object it came from.
    const TOruPdfObject font = source->Resources(0).Get("/Font").Get("/F1");
    EXPECT_TRUE(font.Get("/BaseFont").IsName("/Helvetica"));
    EXPECT_EQ(font.ObjectNumber(), 9);

    const TOruPdfBox own = source->MediaBox(1);
    EXPECT_DOUBLE_EQ(own.Left, 10);
    // The box is given by its corners, so the width is 595.276 - 10 = 585.276 and the height
    // 841.89 - 20 = 821.89. The subtraction of doubles needs the small tolerance.
    EXPECT_NEAR(own.Width(), 585.276, 1e-9);
    EXPECT_NEAR(own.Height(), 821.89, 1e-9);
    // Resources are inherited as a whole and not merged: the page's own empty dictionary hides the
    // /Font entry of its parent.
    EXPECT_TRUE(source->Resources(1).IsDictionary());
    EXPECT_TRUE(source->Resources(1).Get("/Font").IsNull());
}

TEST(PdfSource, JoinsContentStreamsWithASeparatorAndDecodesEveryFilter)
{
    // "Q" and "q" of two streams must not become "Qq".
    const std::string inner = Deflated("BT ET");
    std::string a85;
    {
        // ASCII85 by hand: groups of four bytes, "z" never used, final partial group.
        for (size_t i = 0; i < inner.size(); i += 4)
        {
            // The four bytes form one big-endian number. Bytes missing from the last group count
            // as zero, as ASCII85 demands.
            uint32_t v = 0;
            const size_t n = std::min<size_t>(4, inner.size() - i);
            for (size_t k = 0; k < 4; ++k)
                v = v * 256 + (k < n ? static_cast<uint8_t>(inner[i + k]) : 0);
            char group[5];
            // The remainder of 85 gives the lowest digit first, so the group is filled from its
            // end. Five digits are enough, since 85^5 is greater than 2^32.
            for (int k = 4; k >= 0; --k)
            {
                group[k] = static_cast<char>('!' + v % 85);
                v /= 85;
            }
            // A group of n bytes is written as n + 1 characters: a full group gives 5, and a
            // single left-over byte gives 2. The decoder finds the length of the last group from
            // this count.
            a85.append(group, n + 1);
        }
        a85 += "~>";
    }
    TOruTestPdf pdf;
    // The hex digits 51 are the letter Q. In the run-length data, byte 0 means "copy one byte", q
    // is that byte and 0x80 ends the data; the explicit length 3 is needed because the leading
    // zero byte would end a C string. Filters of an array are applied in the order listed, so
    // stream 6 is first taken out of ASCII85 and then inflated.
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /Contents [4 0 R 5 0 R 6 0 R] >>")
        .Stream(4, "/Filter /ASCIIHexDecode", "51>")
        .Stream(5, "/Filter /RunLengthDecode", std::string("\x00q\x80", 3))
        .Stream(6, "/Filter [/ASCII85Decode /FlateDecode]", a85)
        .Trailer("/Root 1 0 R");
    auto source = TOruPdfSource::OpenMemory(pdf.Bytes());
    EXPECT_EQ(source->PageContent(0), "Q\nq\nBT ET\n");
    // Without a box anywhere the page is a US letter page.
    EXPECT_EQ(source->MediaBox(0).Width(), 612);
    EXPECT_EQ(source->MediaBox(0).Height(), 792);
    // No resources anywhere give a null object, unlike the empty dictionary of a page that has its
    // own entry.
    EXPECT_TRUE(source->Resources(0).IsNull());
}

TEST(PdfSource, FailuresBecomeEngineErrors)
{
    const std::string missing = TestTempPath("missing.pdf");
    // A file that cannot be opened is named in the message, while data from memory has no name to
    // report.
    EXPECT_EQ(ErrorOf([&] { TOruPdfSource::OpenFile(missing); }), "Cannot open file " + missing);
    EXPECT_EQ(ErrorOf([] { TOruPdfSource::OpenMemory("not a PDF at all"); }), "Invalid File");

    const std::string plain = WriteTemp(TextPdf({"Secret"}), "plain.pdf");
    const std::string locked = TestTempPath("locked.pdf");
    // Encrypts the plain file with the user password "user", the owner password "owner" and a
    // 256-bit key. The steps below depend on this file, so the test stops if qpdf fails.
    ASSERT_EQ(RunCommand("qpdf --encrypt user owner 256 -- " + plain + " " + locked).ExitCode, 0);
    EXPECT_EQ(ErrorOf([&] { TOruPdfSource::OpenFile(locked, "wrong"); }), "Invalid password for " + locked);
    // Either password must open the file and give the content in decrypted form.
    for (const char* password : {"user", "owner"})
    {
        SCOPED_TRACE(password);
        auto source = TOruPdfSource::OpenFile(locked, password);
        EXPECT_TRUE(source->IsEncrypted());
        EXPECT_EQ(source->PageContent(0), "BT /F1 12 Tf 72 700 Td (Secret) Tj ET\n");
    }

    // A decompression bomb: a small stream that decodes beyond the limit.
    TOruTestPdf bomb;
    bomb.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>")
        .Stream(4, "/Filter /FlateDecode", Deflated(std::string(1 << 20, ' ')))
        .Trailer("/Root 1 0 R");
    auto source = TOruPdfSource::OpenMemory(bomb.Bytes());
    // The stream decodes to 2^20 = 1048576 blanks, sixteen times this limit of 65536 bytes.
    source->SetDecodedLimit(1 << 16);
    EXPECT_EQ(ErrorOf([&] { source->PageContent(0); }), "Problem in input PDF file");
    // The same source is read again with a limit of 2097152 bytes: the failed read must not leave
    // it unusable, and the new limit must apply to a stream that was refused before. The expected
    // size is the blanks plus the added line end.
    source->SetDecodedLimit(2 << 20);
    EXPECT_EQ(source->PageContent(0).size(), (1u << 20) + 1);
}

TEST(PdfSource, ReadsFilesOfOtherProducersAndRepairsDamage)
{
    const std::string plain = WriteTemp(TextPdf({"One", "Two"}), "two.pdf");
    const std::string streams = TestTempPath("streams.pdf");
    // Object streams move objects into compressed streams, which are found through a
    // cross-reference stream instead of the classic table.
    ASSERT_EQ(RunCommand("qpdf --object-streams=generate " + plain + " " + streams).ExitCode, 0);

    // Every offset off by 7 bytes: the table no longer points at its objects.
    std::string shifted = TextPdf({"One", "Two"});
    // The inserted text is a PDF comment of 7 bytes, so the syntax stays valid and only the
    // positions are wrong. The reader has to find the objects by itself.
    shifted.insert(shifted.find("1 0 obj"), "%shift\n");
    const std::string damaged = WriteTemp(shifted, "damaged.pdf");

    for (const std::string& path : {streams, damaged})
    {
        SCOPED_TRACE(path);
        auto source = TOruPdfSource::OpenFile(path);
        ASSERT_EQ(source->PageCount(), 2);
        // Reading the second page shows that the pages keep their order after the repair.
        EXPECT_EQ(source->PageContent(1), "BT /F1 12 Tf 72 700 Td (Two) Tj ET\n");
    }
}
