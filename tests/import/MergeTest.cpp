// Merge files through the C interface: continued files, pages imported as forms, pages
// handed to the host, for files of several producers; checked with qpdf and poppler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Quov200A.h"
#include "import/OruPdfSource.h"
#include "support/OruEmfBuilder.h"
#include "support/OruSamples.h"
#include "support/OruPixmaps.h"
#include "support/OruTestFiles.h"
#include "support/OruTestPdf.h"
#include "support/OruTestText.h"

namespace
{
// What the host hears: messages, the merge page count and the pages handed over.
struct THost
{
    std::vector<std::pair<int, std::string>> Messages;
    // Stays -1 until a kind 2 call arrives, so a test that expects 0 also proves that a count was
    // reported.
    int MergePages = -1;
    std::vector<std::string> Contents;
    std::vector<TOruImportRecord> Records;
    // Sets Abort on whichever record is handed over, not just on page 1; the abort test then sees
    // a single page because no further call follows.
    bool AbortFirst = false;

    // The engine hands back as self the THost pointer given to ORUPDF_Initialize, so the host has
    // to live until ORUPDF_Finalize. What data points to depends on kind: a C string for 1, a
    // TOruImportRecord for 3; for 2 the number is in value alone.
    static void ORUPDF_CALL Callback(void* self, int32_t kind, int32_t value, void* data)
    {
        THost& host = *static_cast<THost*>(self);
        if (kind == 1)
            host.Messages.emplace_back(value, static_cast<const char*>(data));
        else if (kind == 2)
            host.MergePages = value;
        else if (kind == 3)
        {
            auto* record = static_cast<TOruImportRecord*>(data);
            // The record is copied before Abort is written, and its Content is copied as a bare
            // pointer. Tests read the bytes from Contents instead, which is built from pointer and
            // Size so that zero bytes in a content stream do not cut it short.
            host.Records.push_back(*record);
            host.Contents.emplace_back(record->Content, static_cast<size_t>(record->Size));
            EXPECT_EQ(value, record->Size);
            if (host.AbortFirst)
                record->Abort = 1;
        }
    }
};

// The settings of one RunJob call. The defaults give one unencrypted letter page reading "Added"
// and no merge; each test changes just what it is about.
struct TJob
{
    // Passed on only when MergeFile is set, as is Password; without a merge file both have no
    // effect.
    int Mode = 1;
    std::string MergeFile;
    std::string Password;           // of the merge file
    bool Encrypt = false;           // the output, RC4 128 with user password "u"
    bool ReadOnly = false;
    // One new page per entry. An empty string still makes a page, just without text of its own,
    // which leaves an underlaid page alone on it. Unused when ReadOnly is set.
    std::vector<std::string> NewTexts = {"Added"};
    bool Underlay = false;          // page N of the merge file is placed under new page N
    int Width = 612, Height = 792;  // of the new pages, in points
    std::string Metafile;           // played on the first new page instead of its text
    int FontEmbedding = 0;
};

// Builds the smallest metafile that shows the text: the font is created as object 1 and selected
// before the text record uses it. Each char is widened to one UTF-16 unit, so the text has to be
// plain ASCII.
std::string TextMetafile(const std::string& text)
{
    return TOruEmfBuilder()
        .Header({0, 0, 2000, 1000})
        .CreateFont(1, -60, u"Arial")
        .SelectObject(1)
        .ExtTextOutW(100, 500, std::u16string(text.begin(), text.end()))
        .Eof()
        .Bytes();
}

// Runs a document: letter pages at 72 dpi, each with its text, merged as the job says.
std::string RunJob(const TJob& job, THost& host, const std::string& name)
{
    const std::string path = TestTempPath(name);
    // The same handle passes through setup, BEGINDOC, the pages, ENDDOC and Finalize. The checks
    // on the way are EXPECT, not ASSERT, so a failing action still lets the run reach Finalize,
    // and the path is returned even then.
    TOruEngineHandle* h = ORUPDF_Initialize(0, 0, 0, 2, &THost::Callback, &host);
    TOruPageRecord page{};
    page.PageWidth = job.Width;
    page.PageHeight = job.Height;
    page.XRes = page.YRes = 72;
    page.TextColorOverride = 0x1FFFFFFF;
    ORUPDF_InitializePage(h, 0, &page);
    ORUPDF_SetIProp(h, ORUPDF_IPROP_COMPRESSION, ORUPDF_COMPRESS_FAST);
    ORUPDF_SetIProp(h, ORUPDF_IPROP_FONTEMBEDDING, job.FontEmbedding);
    // Skipped for a job without a merge file, which lets Producers use this same function to make
    // its engine file.
    if (!job.MergeFile.empty())
    {
        ORUPDF_SetSProp(h, ORUPDF_SPROP_MERGEFILE, job.MergeFile.c_str());
        ORUPDF_SetIProp(h, ORUPDF_IPROP_MERGEMODE, job.Mode);
        ORUPDF_SetSProp(h, ORUPDF_SPROP_MERGEPASSWORD, job.Password.c_str());
    }
    // The merge password opens the input, while "u" and "o" protect the output; the two are
    // independent, so an encrypted file can be merged into a plain one and the other way round.
    if (job.Encrypt)
    {
        ORUPDF_SetIProp(h, ORUPDF_IPROP_SECURITY, 0x1F);
        ORUPDF_SetIProp(h, ORUPDF_IPROP_KEYLENGTH, 1);
        ORUPDF_SetSProp(h, ORUPDF_SPROP_USERPASSWORD, "u");
        ORUPDF_SetSProp(h, ORUPDF_SPROP_OWNERPASSWORD, "o");
    }
    ORUPDF_SetIProp(h, ORUPDF_IPROP_READONLY, job.ReadOnly ? 1 : 0);
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_BEGINDOC, 0, const_cast<char*>(path.c_str())), 0);
    // A read-only job starts no page at all: ENDDOC follows BEGINDOC directly, and the result is
    // what the callback collected in between.
    for (size_t i = 0; i < job.NewTexts.size() && !job.ReadOnly; ++i)
    {
        EXPECT_EQ(ORUPDF_Action(h, ORUPDF_STARTPAGE, 0, nullptr), 0);
        if (job.Underlay)
        {
            TOruActionParams place{};
            // Form names count from one: i = 0 asks for "inpage1", the first page of the merge
            // file. The form is drawn before the metafile, so the new text lies on top of it.
            std::snprintf(place.Name, sizeof place.Name, "inpage%zu", i + 1);
            EXPECT_EQ(ORUPDF_Action(h, ORUPDF_DRAWFORM, 0, &place), 0);
        }
        // Metafile takes the place of the first page's text even when that text is not empty.
        // Later pages use their own text, and an empty one plays nothing.
        if (!job.NewTexts[i].empty() || (i == 0 && !job.Metafile.empty()))
        {
            const std::string emf = i == 0 && !job.Metafile.empty() ? job.Metafile : TextMetafile(job.NewTexts[i]);
            const uint32_t metafile = ORUPDF_SetEnhMetaFileBits(static_cast<uint32_t>(emf.size()),
                                                                reinterpret_cast<const uint8_t*>(emf.data()));
            EXPECT_EQ(ORUPDF_Action(h, ORUPDF_METAFILE, static_cast<int32_t>(metafile), nullptr), 0);
            ORUPDF_DeleteEnhMetaFile(metafile);
        }
        EXPECT_EQ(ORUPDF_Action(h, ORUPDF_ENDPAGE, 0, nullptr), 0);
    }
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_ENDDOC, 0, nullptr), 0);
    ORUPDF_Finalize(h);
    return path;
}

// A failing command marks the test as failed but does not stop it; the caller goes on with
// whatever output there was. Arguments are placed in the command as they are, so paths need
// ShellQuoted where they could hold special characters.
std::string Shell(const std::string& command)
{
    const TCommandResult result = RunCommand(command);
    EXPECT_EQ(result.ExitCode, 0) << command << "\n" << result.Output;
    return result.Output;
}

std::string PdfText(const std::string& path, const std::string& password = "")
{
    // The closing "-" makes pdftotext write to standard output instead of a file beside the PDF.
    // The password is not quoted, so the tests keep to plain words such as "u".
    return Shell("pdftotext -q " + (password.empty() ? "" : "-upw " + password + " ") + ShellQuoted(path) + " -");
}

// "Pages:" and "Page N size:" of pdfinfo.
std::string PdfInfo(const std::string& path, const std::string& password = "")
{
    // Given a page range, pdfinfo prints one size line for each page rather than one for the first
    // page, which is what lets a test count them. Pages after 99 are not listed.
    return Shell("pdfinfo -f 1 -l 99 " + (password.empty() ? "" : "-upw " + password + " ") + ShellQuoted(path));
}

int PageCount(const std::string& path, const std::string& password = "")
{
    const std::string info = PdfInfo(path, password);
    // Takes the number after the six characters of "Pages:"; stoi skips the padding, so "Pages:
    // 3" gives 3. With no such line the result is -1, which equals no expected count.
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

void ExpectCheckPasses(const std::string& path, const std::string& password = "")
{
    // Stricter than the Qpdf helper: a file qpdf can read only with warnings fails here, since its
    // exit code is then 3 and not 0.
    const TCommandResult result =
        RunCommand("qpdf --check " + (password.empty() ? "" : "--password=" + password + " ") + ShellQuoted(path));
    EXPECT_EQ(result.ExitCode, 0) << path << "\n" << result.Output;
    EXPECT_EQ(result.Output.find("WARNING"), std::string::npos) << path << "\n" << result.Output;
}

// Merge files of several producers, each with two letter pages showing "Original" and
// "Second". Made once per run.
const std::map<std::string, std::string>& Producers()
{
    // The lambda runs on the first call and its files are reused by later tests, so no test may
    // write to a producer file. The order inside matters: cairo is made from the ghostscript file,
    // and the object stream and encrypted files from the hand-made one.
    static const std::map<std::string, std::string> files = [] {
        std::map<std::string, std::string> made;
        THost host;
        TJob engine;
        engine.NewTexts = {"Original", "Second"};
        made["engine"] = RunJob(engine, host, "producer-engine.pdf");

        const std::string hand = TestTempPath("producer-hand.pdf");
        WriteFileBytes(hand, TextPdf({"Original", "Second"}));
        made["hand"] = hand;

        const std::string ps = TestTempPath("producer.ps");
        WriteFileBytes(ps, "%!PS\n<< /PageSize [612 792] >> setpagedevice\n"
                           "/Helvetica findfont 24 scalefont setfont\n"
                           "72 700 moveto (Original) show showpage\n72 700 moveto (Second) show showpage\n");
        made["ghostscript"] = TestTempPath("producer-gs.pdf");
        Shell("ps2pdf " + ps + " " + made["ghostscript"]);
        made["cairo"] = TestTempPath("producer-cairo.pdf");
        Shell("pdftocairo -pdf " + made["ghostscript"] + " " + made["cairo"]);
        made["object streams"] = TestTempPath("producer-objstm.pdf");
        Shell("qpdf --object-streams=generate " + hand + " " + made["object streams"]);
        made["rc4"] = TestTempPath("producer-rc4.pdf");
        // Current qpdf refuses to write RC4 unless weak crypto is allowed, and with 128-bit keys
        // --use-aes=n picks RC4. The user password is "pw", the one PasswordOf returns.
        Shell("qpdf --allow-weak-crypto --encrypt pw owner 128 --use-aes=n -- " + hand + " " + made["rc4"]);
        made["aes256"] = TestTempPath("producer-aes.pdf");
        Shell("qpdf --encrypt pw owner 256 -- " + hand + " " + made["aes256"]);

        // Page 1's content replaced by an update section: only "Updated" remains visible.
        TOruTestPdf update;
        // Reusing object number 4 is what replaces the content: for a number defined twice, the
        // later section wins. The old stream stays in the file, so a reader that ignores the
        // update would show "Original".
        update.Stream(4, "", "BT /F1 12 Tf 72 700 Td (Updated) Tj ET");
        update.Trailer("/Root 1 0 R");
        made["update"] = TestTempPath("producer-update.pdf");
        WriteFileBytes(made["update"], update.AppendedTo(TextPdf({"Original", "Second"})));

        std::string shifted = TextPdf({"Original", "Second"});
        // The inserted comment line is 9 bytes long, so each object from "1 0 obj" on lies 9 bytes
        // beyond its offset in the cross-reference table. A reader can find the objects only by
        // searching the file for them.
        shifted.insert(shifted.find("1 0 obj"), "%shifted\n");
        made["damaged"] = TestTempPath("producer-damaged.pdf");
        WriteFileBytes(made["damaged"], shifted);
        return made;
    }();
    return files;
}

std::string PasswordOf(const std::string& producer)
{
    return producer == "rc4" || producer == "aes256" ? "pw" : "";
}

std::string FirstText(const std::string& producer)
{
    return producer == "update" ? "Updated" : "Original";
}
}

TEST(Merge, ContinuedFilesOfEveryProducerKeepTheirPagesAndGainTheNewOnes)
{
    for (const auto& [producer, file] : Producers())
    {
        SCOPED_TRACE(producer);
        THost host;
        TJob job;
        job.MergeFile = file;
        job.Password = PasswordOf(producer);
        const std::string out = RunJob(job, host, "continued.pdf");
        // The streamed front() is evaluated only if the check fails, that is, when there is a
        // message; on an empty list it is not reached.
        EXPECT_TRUE(host.Messages.empty()) << host.Messages.front().second;
        EXPECT_EQ(host.MergePages, 2);
        ExpectCheckPasses(out);
        // Two pages from the merge file and the one default page "Added" make 3.
        EXPECT_EQ(PageCount(out), 3);
        EXPECT_EQ(CountOf(PdfInfo(out), "size:  612 x 792 pts (letter)"), 3u) << PdfInfo(out);
        const std::string text = PdfText(out);
        EXPECT_EQ(CountOf(text, FirstText(producer)), 1u) << text;
        EXPECT_EQ(CountOf(text, "Second"), 1u) << text;
        EXPECT_EQ(CountOf(text, "Added"), 1u) << text;
        if (producer == "update")
        {
            EXPECT_EQ(CountOf(text, "Original"), 0u) << text;
        }
        // Plain files are continued byte for byte; the others are rewritten first.
        const std::string before = ReadFileBytes(file);
        // Compares just the first before.size() bytes of the output. An output shorter than the
        // input cannot match, so it counts as rewritten.
        const bool kept = ReadFileBytes(out).compare(0, before.size(), before) == 0;
        // The updated file belongs here although it has two sections: appending a third leaves its
        // bytes alone. Object streams, encryption and the damaged table are the cases that need a
        // rewrite.
        const bool plain = producer == "engine" || producer == "hand" || producer == "update" ||
                           producer == "ghostscript" || producer == "cairo";
        EXPECT_EQ(kept, plain);
    }
}

namespace
{
// The share of samples that differ by more than a quarter of the range.
double Difference(const TOruPixmap& a, const TOruPixmap& b)
{
    // Pictures of unlike shape count as wholly different, so they fail the limits the tests set.
    // An empty picture does too, which also keeps the division below from dividing by zero.
    if (a.Width != b.Width || a.Height != b.Height || a.Channels != b.Channels || a.Empty())
        return 1;
    // Counts samples, not pixels, so each channel weighs on its own. Values 200 and 130 differ by
    // 70 and count; 200 and 140 differ by 60 and do not, which lets small antialiasing differences
    // pass. The casts matter where char is signed.
    size_t differ = 0;
    for (size_t i = 0; i < a.Samples.size(); ++i)
        if (std::abs(static_cast<uint8_t>(a.Samples[i]) - static_cast<uint8_t>(b.Samples[i])) > 64)
            ++differ;
    return static_cast<double>(differ) / static_cast<double>(a.Samples.size());
}

// qpdf's standard output; a damaged file it repaired is fine (exit code 3, warnings).
std::string Qpdf(const std::string& arguments)
{
    // Warnings are dropped because the output is compared byte for byte or searched. The braces
    // keep that redirection in force even if another one follows the command.
    const TCommandResult result = RunCommand("{ qpdf " + arguments + " 2>/dev/null; }");
    EXPECT_TRUE(result.ExitCode == 0 || result.ExitCode == 3) << arguments;
    return result.Output;
}

// The decoded content streams of a page as qpdf gives them, each followed by a line feed.
std::string QpdfPageContent(const std::string& path, const std::string& password, int page)
{
    const std::string pw = password.empty() ? "" : "--password=" + password + " ";
    const std::string pages = Qpdf(pw + "--show-pages " + ShellQuoted(path));
    // Cuts out the part of the listing from "page N:" up to the next page's heading; the last page
    // has no next heading and runs to the end.
    const size_t start = pages.find("page " + std::to_string(page) + ":");
    const size_t end = pages.find("page " + std::to_string(page + 1) + ":");
    const std::string block = pages.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string content;
    // Starting at "content:" passes over the page's own object reference in the heading. From each
    // " 0 R" the inner loop walks back over the digits: "   12 0 R" gives "12". Streams are
    // fetched in listed order, which is the order they are drawn in.
    for (size_t at = block.find("content:"); (at = block.find(" 0 R", at + 1)) != std::string::npos;)
    {
        size_t digits = at;
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(block[digits - 1])))
            --digits;
        content += Qpdf(pw + "--show-object=" + block.substr(digits, at - digits) + " --filtered-stream-data " +
                        ShellQuoted(path)) + "\n";
    }
    return content;
}

// The font names pdffonts lists, one per font.
std::vector<std::string> FontNames(const std::string& path, const std::string& password = "")
{
    const std::string list =
        Shell("{ pdffonts " + (password.empty() ? "" : "-upw " + password + " ") + ShellQuoted(path) + " 2>/dev/null; }");
    std::vector<std::string> names;
    // The names start on the line after the row of dashes. Each runs to the first space, so an
    // embedded subset keeps its six-letter prefix and comparisons include it. A list with nothing
    // after the dashes gives no names.
    size_t line = list.find('\n', list.find("-----"));
    while (line != std::string::npos && line + 1 < list.size())
    {
        const size_t end = list.find_first_of(" \n", line + 1);
        names.push_back(list.substr(line + 1, end - line - 1));
        line = list.find('\n', line + 1);
    }
    return names;
}
}

TEST(Merge, ImportedPagesDrawLikeTheOriginalsWithTheirFonts)
{
    for (const auto& [producer, file] : Producers())
    {
        SCOPED_TRACE(producer);
        THost host;
        TJob job;
        job.Mode = 2;
        job.MergeFile = file;
        job.Password = PasswordOf(producer);
        // Page 1 gets no text so that its picture can be compared with the original page; page 2
        // shows "Added" over the imported "Second".
        job.NewTexts = {"", "Added"};
        job.Underlay = true;
        const std::string out = RunJob(job, host, "underlay.pdf");
        EXPECT_TRUE(host.Messages.empty()) << host.Messages.front().second;
        EXPECT_EQ(host.MergePages, 2);
        ExpectCheckPasses(out);
        EXPECT_EQ(PageCount(out), 2);
        const std::string text = PdfText(out);
        EXPECT_EQ(CountOf(text, FirstText(producer)), 1u) << text;
        EXPECT_EQ(CountOf(text, "Second"), 1u) << text;
        EXPECT_EQ(CountOf(text, "Added"), 1u) << text;
        // The output may hold further fonts, such as the one for "Added", so each original font is
        // looked up rather than the lists compared.
        const std::vector<std::string> fonts = FontNames(out);
        for (const std::string& font : FontNames(file, job.Password))
            EXPECT_NE(std::find(fonts.begin(), fonts.end(), font), fonts.end()) << font;

        // The original rendered needs its password; a decrypted copy renders the same.
        std::string original = file;
        if (!job.Password.empty())
        {
            original = TestTempPath("decrypted.pdf");
            Shell("qpdf --password=pw --decrypt " + file + " " + original);
        }
        EXPECT_LT(Difference(RenderPage(out, 1, 50, true), RenderPage(original, 1, 50, true)), 0.002);
    }
}

TEST(Merge, ReadOnlyHandsEachPageAsQpdfDecodesIt)
{
    for (const auto& [producer, file] : Producers())
    {
        SCOPED_TRACE(producer);
        THost host;
        TJob job;
        job.Mode = 1;
        job.MergeFile = file;
        job.Password = PasswordOf(producer);
        job.ReadOnly = true;
        RunJob(job, host, "readonly.pdf");
        EXPECT_TRUE(host.Messages.empty()) << host.Messages.front().second;
        // ASSERT, because the loop below indexes Contents and Records by page.
        ASSERT_EQ(host.Contents.size(), 2u);
        for (int page = 1; page <= 2; ++page)
        {
            const TOruImportRecord& record = host.Records[page - 1];
            EXPECT_EQ(record.PageNumber, page);
            EXPECT_EQ(record.One, 1);
            EXPECT_FLOAT_EQ(record.PageWidth, 612);
            EXPECT_FLOAT_EQ(record.PageHeight, 792);
            EXPECT_EQ(host.Contents[page - 1], QpdfPageContent(file, job.Password, page));
        }
    }

    // The file has two pages, so a single entry shows that setting Abort stopped the engine before
    // page 2.
    THost aborting;
    aborting.AbortFirst = true;
    TJob job;
    job.Mode = 3;
    job.MergeFile = Producers().at("hand");
    job.ReadOnly = true;
    RunJob(job, aborting, "aborted.pdf");
    EXPECT_EQ(aborting.Contents.size(), 1u) << "the host stopped after the first page";
}

TEST(Merge, ModesFourAndFiveAndAnEncryptedOutput)
{
    // Modes 1 and 4 give 2 old pages plus 1 new. Mode 5 gives the new page alone, though the host
    // is still told of 2 merge pages. Mode 2 gives two new pages with the old ones drawn under
    // them.
    const struct
    {
        const char* name;
        int mode;
        bool encrypt;
        int pages;
        std::vector<std::string> texts;
    } kCases[] = {
        {"mode 4: the old tree is one kid", 4, false, 3, {"Original", "Second", "Added"}},
        {"mode 5: old pages are not used", 5, false, 1, {"Added"}},
        {"mode 1 into an encrypted output", 1, true, 3, {"Original", "Second", "Added"}},
        {"mode 4 into an encrypted output", 4, true, 3, {"Original", "Second", "Added"}},
        {"mode 2 into an encrypted output", 2, true, 2, {"Original", "Added"}},
    };
    for (const auto& c : kCases)
    {
        // A plain file, one with its objects packed in streams, and one encrypted under another
        // password and cipher than the output, whose strings and streams must be decrypted before
        // they are written again.
        for (const char* producer : {"engine", "object streams", "aes256"})
        {
            SCOPED_TRACE(std::string(c.name) + ", " + producer);
            THost host;
            TJob job;
            job.Mode = c.mode;
            job.MergeFile = Producers().at(producer);
            job.Password = PasswordOf(producer);
            job.Encrypt = c.encrypt;
            job.Underlay = c.mode == 2;
            if (c.mode == 2)
                job.NewTexts = {"", "Added"};
            const std::string out = RunJob(job, host, "modes.pdf");
            EXPECT_TRUE(host.Messages.empty()) << host.Messages.front().second;
            EXPECT_EQ(host.MergePages, 2);
            const std::string password = c.encrypt ? "u" : "";
            ExpectCheckPasses(out, password);
            EXPECT_EQ(PageCount(out, password), c.pages);
            const std::string text = PdfText(out, password);
            for (const std::string& word : c.texts)
                EXPECT_EQ(CountOf(text, word), 1u) << word << "\n" << text;
            if (c.mode == 5)
            {
                EXPECT_EQ(CountOf(text, "Original"), 0u) << text;
            }
            if (c.encrypt)
            {
                // Revision 3 of the standard security handler is the one used for 128-bit RC4, so
                // this shows that the output's own encryption applies and not the AES of an input.
                EXPECT_NE(Shell("qpdf --show-encryption --password=u " + ShellQuoted(out)).find("R = 3"),
                          std::string::npos);
            }
        }
    }
}

TEST(Merge, FailuresLeaveOutThePageOrTheMergeAndTheDocumentStaysWhole)
{
    // Page 2 of 4 has content that does not decode, page 4 resources nested beyond the
    // bound: they alone are left out.
    const std::string deep = std::string(150, '[') + std::string(150, ']');
    TOruTestPdf pdf;
    // Page order follows Kids, not object numbers: object 4 is page 2 and object 10 is page 4.
    // Page 4 shares content stream 8 with page 3, so finding "Three" just once below proves that
    // page 4 was left out.
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 10 0 R] /Count 4 /MediaBox [0 0 612 792] "
                   "/Resources << /Font << /F1 9 0 R >> >> >>")
        .Object(10, "<< /Type /Page /Parent 2 0 R /Contents 8 0 R /Resources << /Deep " + deep + " >> >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>")
        .Object(4, "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>")
        .Object(5, "<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>")
        .Stream(6, "", "BT /F1 12 Tf 72 700 Td (One) Tj ET")
        .Stream(7, "/Filter /FlateDecode", "this is not zlib data")
        .Stream(8, "", "BT /F1 12 Tf 72 700 Td (Three) Tj ET")
        .Object(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
        .Trailer("/Root 1 0 R");
    const std::string broken = TestTempPath("broken-page.pdf");
    WriteFileBytes(broken, pdf.Bytes());
    {
        THost host;
        TJob job;
        job.Mode = 2;
        job.MergeFile = broken;
        // One new page for each of the four. RunJob expects DRAWFORM to return 0 for "inpage2" and
        // "inpage4" too, so placing a page that was left out is not an error.
        job.NewTexts = {"", "", "", ""};
        job.Underlay = true;
        const std::string out = RunJob(job, host, "skipped-page.pdf");
        ASSERT_EQ(host.Messages.size(), 2u);
        EXPECT_EQ(host.Messages[0], std::make_pair(6, "Problem in importfile " + broken +
                                                         " page 2: Problem in input PDF file"));
        EXPECT_EQ(host.Messages[1], std::make_pair(6, "Problem in importfile " + broken +
                                                         " page 4: Problem in input PDF file"));
        // The count includes the two pages that were left out.
        EXPECT_EQ(host.MergePages, 4);
        ExpectCheckPasses(out);
        const std::string text = PdfText(out);
        EXPECT_EQ(CountOf(text, "One"), 1u);
        EXPECT_EQ(CountOf(text, "Three"), 1u);
    }

    // A merge that cannot start gives message 6 and a document of the new pages alone.
    const std::string garbage = TestTempPath("garbage.pdf");
    WriteFileBytes(garbage, "%PDF-1.4\nnothing here\n");
    const std::string missing = TestTempPath("missing.pdf");
    // ReadOnly stays false in each row, also the one named read only, so each run still makes its
    // default page and can be checked for it.
    const struct
    {
        const char* name;
        int mode;
        std::string file;
        std::string password;
    } kCases[] = {
        {"missing file, continued", 1, missing, ""},
        {"missing file, imported", 2, missing, ""},
        {"not a PDF, continued", 4, garbage, ""},
        {"not a PDF, read only", 3, garbage, ""},
        {"wrong password, continued", 1, Producers().at("aes256"), "wrong"},
        {"no password, imported", 2, Producers().at("rc4"), ""},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        THost host;
        TJob job;
        job.Mode = c.mode;
        job.MergeFile = c.file;
        job.Password = c.password;
        const std::string out = RunJob(job, host, "failed-merge.pdf");
        ASSERT_EQ(host.Messages.size(), 1u);
        EXPECT_EQ(host.Messages[0], std::make_pair(6, "Problem in importfile " + c.file));
        // Zero rather than the initial -1: the host is told the count even when the merge fails.
        EXPECT_EQ(host.MergePages, 0);
        ExpectCheckPasses(out);
        EXPECT_EQ(PageCount(out), 1);
        EXPECT_EQ(ReadFileBytes(out).compare(0, 8, "%PDF-1.4"), 0);
    }
}

TEST(Merge, AnEngineReportWithImagesAndEmbeddedFontsImportsWhole)
{
    // The report sample: text in TrueType faces embedded as subsets, a bitmap chart, shapes
    // and a link.
    THost maker;
    TJob report;
    report.Metafile = OruReportSample();
    report.FontEmbedding = 4;
    const std::string original = RunJob(report, maker, "report.pdf");
    // Index 0 is the first page here, unlike the one-based "inpage1". The box is held by value, so
    // it outlives the source opened for this one expression.
    const TOruPdfBox box = TOruPdfSource::OpenFile(original)->MediaBox(0);

    THost host;
    TJob job;
    job.Mode = 3;
    job.MergeFile = original;
    job.NewTexts = {""};
    job.Underlay = true;
    // The new page takes the report's size in whole points so that both render to the same number
    // of pixels; otherwise Difference returns 1.
    job.Width = static_cast<int>(box.Width());
    job.Height = static_cast<int>(box.Height());
    const std::string out = RunJob(job, host, "report-imported.pdf");
    EXPECT_TRUE(host.Messages.empty()) << host.Messages.front().second;
    ExpectCheckPasses(out);
    // The lists must be equal in order and in subset prefixes. That can hold because the new page
    // has no text and so brings no font of its own.
    EXPECT_EQ(FontNames(out), FontNames(original));
    const TOruPixmap chart = ExtractedImage(original, 0);
    const TOruPixmap copied = ExtractedImage(out, 0);
    // Without this check two failed extractions would compare as equal.
    EXPECT_FALSE(chart.Empty());
    EXPECT_EQ(copied.Samples, chart.Samples);
    EXPECT_LT(Difference(RenderPage(out, 1, 72, false), RenderPage(original, 1, 72, false)), 0.002);
}

TEST(Merge, RotatedPagesImportTurnedAsReadersShowThem)
{
    // Quarter turns swap the sides: 612 x 792 at 90 is shown as 792 x 612. The box "10 20 622 812"
    // is also 612 x 792 but does not start at the origin, so its offset has to be removed before
    // turning. A turn of -90 equals 270, so 400 x 300 is shown as 300 x 400.
    const struct
    {
        const char* rotate;
        const char* box;
        int width, height;          // as shown
    } kCases[] = {
        {"90", "0 0 612 792", 792, 612},
        {"180", "0 0 612 792", 612, 792},
        {"270", "0 0 612 792", 792, 612},
        {"90", "10 20 622 812", 792, 612},
        {"-90", "0 0 400 300", 300, 400},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(std::string(c.rotate) + " [" + c.box + "]");
        TOruTestPdf pdf;
        pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
            .Object(2, std::string("<< /Type /Pages /Kids [3 0 R] /Count 1 /Rotate ") + c.rotate + " >>")
            .Object(3, std::string("<< /Type /Page /Parent 2 0 R /MediaBox [") + c.box +
                           "] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>")
            .Stream(4, "", "0 0 1 rg 40 40 120 60 re f BT /F1 24 Tf 60 200 Td (Turned) Tj ET")
            .Object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
            .Trailer("/Root 1 0 R");
        const std::string original = TestTempPath("rotated.pdf");
        WriteFileBytes(original, pdf.Bytes());
        THost host;
        TJob job;
        job.Mode = 2;
        job.MergeFile = original;
        job.NewTexts = {""};
        job.Underlay = true;
        job.Width = c.width;
        job.Height = c.height;
        const std::string out = RunJob(job, host, "rotated-imported.pdf");
        ExpectCheckPasses(out);
        // At 36 dpi a point is half a pixel, so the 792 x 612 page is compared at 396 x 306
        // pixels.
        EXPECT_LT(Difference(RenderPage(out, 1, 36, true), RenderPage(original, 1, 36, true)), 0.002);
    }
}

TEST(Merge, ContinuedFilesKeepTheirOutlineLabelsAndLanguage)
{
    TOruTestPdf pdf;
    // The outline entry points to page object 3 directly, and the labels number pages in small
    // Roman numerals from the first page on.
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R /PageLabels << /Nums [0 << /S /r >>] >> "
                  "/Lang (de-CH) >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>")
        .Stream(4, "", "BT /F1 12 Tf 72 700 Td (Original) Tj ET")
        .Object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
        .Object(6, "<< /Type /Outlines /First 7 0 R /Last 7 0 R /Count 1 >>")
        .Object(7, "<< /Title (Chapter one) /Parent 6 0 R /Dest [3 0 R /Fit] >>")
        .Trailer("/Root 1 0 R");
    const std::string file = TestTempPath("outlined.pdf");
    WriteFileBytes(file, pdf.Bytes());
    for (const bool encrypt : {false, true})
    {
        SCOPED_TRACE(encrypt ? "encrypted output" : "plain output");
        THost host;
        TJob job;
        job.MergeFile = file;
        job.Encrypt = encrypt;
        const std::string out = RunJob(job, host, "outlined-continued.pdf");
        const std::string password = encrypt ? "u" : "";
        ExpectCheckPasses(out, password);
        const std::string pw = encrypt ? "--password=u " : "";
        const std::string outline = Qpdf(pw + "--json --json-key=outlines " + ShellQuoted(out));
        EXPECT_NE(outline.find("Chapter one"), std::string::npos) << outline;
        // The entry must still lead to page 1, which fails if its reference to the page object is
        // lost or leads elsewhere after the merge.
        EXPECT_NE(outline.find("\"destpageposfrom1\": 1"), std::string::npos) << outline;
        const std::string labels = Qpdf(pw + "--json --json-key=pagelabels " + ShellQuoted(out));
        EXPECT_NE(labels.find("\"/S\": \"/r\""), std::string::npos) << labels;
        // This key dumps the file's objects, so the language is searched for in all of them, with
        // strings decrypted by the password when the output is encrypted.
        const std::string root = Qpdf(pw + "--json --json-key=qpdf " + ShellQuoted(out));
        EXPECT_NE(root.find("de-CH"), std::string::npos);
    }
}
