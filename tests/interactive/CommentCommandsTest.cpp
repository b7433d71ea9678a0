// Commands embedded in metafile comments, played into documents and read back by
// independent readers; and comments that try to break out of what they may write.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "interactive/OruPDFDevEX.h"
#include "support/OruPdfTestDevice.h"
#include "platform/OruMetafileHandle.h"
#include "support/OruEmfBuilder.h"
#include "support/OruPixmaps.h"

namespace
{
// A4 at 96 units per inch under MM_TEXT: a unit is three quarters of a point.
TOruEmfBuilder Page()
{
    // The sheet of 794 by 1123 units is 595.5 by 842.25 points, which matches the document page of
    // 595 by 842 that Play opens.
    TOruEmfBuilder b;
    b.Header({0, 0, 794, 1123});
    return b;
}

// Plays the metafile into a new document and returns the path of the saved file. The end record is
// added here, so callers hand over a builder without one. Security settings must be in place
// before BeginDoc. An encrypted file is only saved, not passed through CheckedFile; its caller
// runs qpdf with the password instead.
std::string Play(TPdfTestDevice& t, TOruEmfBuilder& b, bool encrypt = false)
{
    auto& device = static_cast<TOruPDFDeviceEX&>(*t.Device);
    device.FInfoBlock.DontSaveInfo = true;
    if (encrypt)
    {
        device.FSettings.SecurityFlags = 0x01;
        device.FSettings.UserPassword = "user";
    }
    device.BeginDoc(595, 842, 72, 0);
    device.PlayEnhMetafile(TOruMetafileHandle::AddEnhanced(b.Eof().Bytes()), 0, 0, 0, 0, 0, 0);
    device.EndDoc();
    return encrypt ? t.SaveTemp("commands.pdf") : CheckedFile(t, "commands.pdf");
}

// Returns what mutool prints for a path into the object tree. Its error output is included, so a
// failed lookup appears in the comparison instead of an empty text.
std::string Show(const std::string& path, const std::string& what)
{
    return RunCommand("mutool show '" + path + "' " + what + " 2>&1").Output;
}

// Runs a few lines of Python that find the opened document in r. The password goes in as the
// second argument and is used only when the file is encrypted; quoting script, path and password
// keeps the shell from changing them.
std::string Pypdf(const std::string& path, const std::string& body, const std::string& password = "")
{
    const std::string script = "import sys, pypdf\nr = pypdf.PdfReader(sys.argv[1])\n"
                               "if r.is_encrypted: r.decrypt(sys.argv[2])\n" + body;
    return RunCommand("/usr/bin/python3 -c " + ShellQuoted(script) + " " + ShellQuoted(path) + " " +
                      ShellQuoted(password) + " 2>&1")
        .Output;
}

// Prints one line per field, sorted by name so that the output does not depend on the order in the
// file.
const char kFields[] = "for n, f in sorted(r.get_fields().items()): print(n, f.get('/FT'), repr(f.get('/V')), sep='|')\n";
}

TEST(CommentCommands, DriveLinksBookmarksFieldsHiddenTextScriptsAndPageEntries)
{
    TPdfTestDevice t;
    TOruEmfBuilder b = Page();
    // The order of these commands matters. The 504 commands set the depth of the bookmarks after
    // them, and the target of 502 is looked up by the name before the equals sign in
    // "Target=Deep". A has no such target, yet Chapter still gets its bookmark. The script must
    // likewise be known as init before 521 puts it into the open action.
    b.Command(502, {100, 400, 0, 0}, "Target")
        .Command(501, {100, 100, 300, 140}, "http://example.com/")
        .Command(503, {0, 0, 0, 0}, "A=Chapter")
        .Command(504, {0, 0, 0, 0}, "=")
        .Command(504, {0, 0, 0, 0}, "=")
        .Command(503, {0, 0, 0, 0}, "Target=Deep")                  // two levels below Chapter
        .Command(503, {0, 0, 0, 0}, "No equals sign")               // the whole text is the title
        .WideCommand(503, {0, 0, 0, 0}, u"W=\u65e5\u672c")
        .Command(510, {100, 200, 300, 230}, "000/FT/Tx/V(a\\) b)/T(ignored)")
        .Command(511, {400, 200, 420, 220}, "001/FT/Btn/V/Yes/T(box)")
        .Command(513, {0, 0, 0, 0}, "searchable hidden words")
        .Command(520, {0, 0, 0, 0}, "init=app.alert(1);")
        .Command(521, {0, 0, 0, 0}, "openaction=init")
        .Command(524, {0, 0, 0, 0}, "/Tabs /S")
        .Command(522, {0, 0, 0, 0}, "known, no effect");
    const std::string path = Play(t, b);

    EXPECT_EQ(Show(path, "pages/1/Annots/1/A/URI"), "(http://example.com/)\n");
    const std::string outline = Show(path, "outline");
    EXPECT_NE(outline.find("+\t\"Chapter\""), std::string::npos) << outline;
    // The target was set at (100, 400) units, which is 75 and 300 points; the 100 before them is
    // the zoom. The three tabs show the depth reached by the two 504 commands.
    EXPECT_NE(outline.find("|\t\t\t\"Deep\"\t#page=1&zoom=100,75,300"), std::string::npos) << outline;
    EXPECT_NE(outline.find("|\t\t\t\"No equals sign\""), std::string::npos) << outline;   // beside Deep
    // The wide command keeps its characters: these bytes are the two Japanese characters of the
    // title in UTF-8.
    EXPECT_NE(outline.find("\"\xe6\x97\xa5\xe6\x9c\xac\""), std::string::npos) << outline;
    // Command 510 replaces the /T of its text by a generated name, so "ignored" becomes Field1,
    // while 511 keeps the name it was given. The escaped bracket belongs to the value.
    EXPECT_EQ(Pypdf(path, kFields), "Field1|/Tx|'a) b'\nbox|/Btn|'/Yes'\n");
    // The text is found by extraction, so it is stored as real text of the page.
    EXPECT_NE(RunCommand("pdftotext '" + path + "' -").Output.find("searchable hidden words"), std::string::npos);
    EXPECT_EQ(Show(path, "Root/OpenAction/S"), "/JavaScript\n");
    EXPECT_EQ(Show(path, "Root/OpenAction/JS"), "(app.alert\\(1\\);)\n");
    EXPECT_EQ(Show(path, "pages/1/Tabs"), "/S\n");
}

TEST(CommentCommands, HiddenTextLeavesTheNextFillItsColour)
{
    TPdfTestDevice t;
    TOruEmfBuilder b = Page();
    // The brush is selected once, before the hidden text. The second rectangle therefore depends
    // on the fill colour still being right after command 513, with no new selection to set it
    // again.
    b.CreateBrush(1, 0, 0x000000)                                   // black, as the page starts
        .SelectObject(1)
        .Rectangle(10, 10, 20, 20)
        .Command(513, {0, 0, 0, 0}, "hidden")
        .Rectangle(100, 100, 300, 300);
    const std::string path = Play(t, b);
    const TOruPixmap page = RenderPage(path, 1, 72, true);
    // The rectangle covers 75 to 225 points, and the sample stays 5 points inside it, away from
    // smoothed edges.
    EXPECT_GT(page.MeanInk(80, 80, 220, 220), 0.9) << "the square after the hidden text is black";
}

TEST(CommentCommands, ScriptCommandsLeaveTheMetafilesSavedStatesAlone)
{
    TPdfTestDevice t;
    TOruEmfBuilder b = Page();
    // The viewport origin of 400 units moves the rectangle to 300 points from the left. If a
    // script command restored the saved state, the origin would return to 0 and the square would
    // appear in the region that must stay empty below.
    b.CreateBrush(1, 0, 0x000000)
        .SelectObject(1)
        .SaveDC()
        .SetViewportOrg(400, 0)
        .Command(521, {0, 0, 0, 0}, "openaction=nothing")          // no pair for the metafile's SaveDC
        .Command(520, {0, 0, 0, 0}, "")
        .Rectangle(0, 100, 100, 200);
    const std::string path = Play(t, b);
    const TOruPixmap page = RenderPage(path, 1, 72, true);
    EXPECT_GT(page.MeanInk(305, 80, 370, 145), 0.9) << "drawn at the viewport origin the metafile set";
    EXPECT_LT(page.MeanInk(5, 80, 70, 145), 0.01);
}

TEST(CommentCommands, ImagesByNameOnlyWhenTheyExistAndDataWithinThePayload)
{
    // 2 x 2 black images of raw grey samples (kind 10); one header claims more data than it has.
    const auto header = [](uint32_t dataSize, const std::string& pixels) {
        std::string h;
        // Writes each number with its lowest byte first, whatever the byte order of the machine:
        // 5000 is 0x1388 and gives 88 13 00 00.
        for (uint32_t v : {10u, 2u, 2u, 0u, 0u, dataSize})
            for (int i = 0; i < 4; ++i)
                h += static_cast<char>((v >> (8 * i)) & 0xFF);
        return h + pixels;
    };
    TPdfTestDevice t;
    TOruEmfBuilder b = Page();
    // Command 3001 keeps its numbers in the rectangle: here 7 for the name, kind 10, width 2 and
    // height 2. Four samples of one byte each fill the image. Command 2001 then places an image by
    // name. Its second text tries to carry drawing operators in the name and its third names no
    // image, so neither may draw.
    b.Command(3001, {7, 10, 2, 2}, std::string(4, '\0'))            // embedded as TavlioJIF_7
        .Command(2001, {100, 100, 200, 200}, "TavlioJIF_7")
        .Command(2001, {100, 300, 200, 400}, "X Do Q 0 0 m /TavlioJIF_7")
        .Command(2001, {100, 300, 200, 400}, "Unknown")
        .Command(3001, {9, 10, 0, 2}, std::string(4, '\0'))             // no width: refused, and its name dropped
        .Command(3005, {300, 100, 400, 200}, header(4, std::string(4, '\0')))
        .Command(3005, {300, 300, 400, 400}, header(5000, std::string(4, '\0')));
    const std::string path = Play(t, b);
    // The operators can be counted only in readable page content, so the file is first rewritten
    // by qpdf.
    const std::string plain = QpdfDecrypted(path, "");
    size_t placed = 0;
    // Counts the placements by the end of their operator sequence, moving one character on after
    // each hit.
    for (size_t at = plain.find(" Do Q"); at != std::string::npos; at = plain.find(" Do Q", at + 1))
        ++placed;
    // One placement comes from the name and one from the header that claims 4 bytes. The header
    // claiming 5000 bytes has only 4 behind it and must draw nothing.
    EXPECT_EQ(placed, 2u) << "the named image and the image with a sound header";
    EXPECT_EQ(plain.find("X Do"), std::string::npos);
    EXPECT_EQ(plain.find("TavlioJIF_9"), std::string::npos);
    // The stored rectangle goes into the drawing as it stands, unmapped: (100, 100) to
    // (200, 200) of the metafile's units, three quarters of a point each.
    const TOruPixmap page = RenderPage(path, 1, 72, true);
    // The named image covers 75 to 150 points both ways; the sample leaves a margin of 5 points.
    EXPECT_GT(page.MeanInk(80, 80, 145, 145), 0.9);
}

TEST(CommentCommands, ImageRectanglesAreNotFlippedUnderAnUpwardYAxis)
{
    TPdfTestDevice t;
    TOruEmfBuilder b = Page();
    // In this mode a unit is 0.1 mm, so 100 units are 10 mm or about 28 points. The same numbers
    // would be 75 points in the other image test.
    b.SetMapMode(2)                                                 // MM_LOMETRIC: y points up
        .Command(3001, {1, 10, 2, 2}, std::string(4, '\0'))
        .Command(2001, {100, 100, 200, 200}, "TavlioJIF_1");
    const std::string path = Play(t, b);
    // Negated, the rectangle would lie above the page; as stored, the image placement puts the
    // 100 units (28 points) square at 28 points from the left, at the top.
    const TOruPixmap page = RenderPage(path, 1, 72, true);
    // The square lies between about 28 and 57 points across and 0 and 28 points down, so the
    // sample stays inside it.
    EXPECT_GT(page.MeanInk(31, 2, 54, 26), 0.9);
}

TEST(CommentCommands, RectanglesOfAnUpwardYAxisAreNegatedBeforeMapping)
{
    TPdfTestDevice t;
    TOruEmfBuilder b = Page();
    b.SetMapMode(2).Command(501, {100, -200, 300, -400}, "http://example.com/");
    // The link lies below the top edge, where y values are negative in this mode. Unlike an image,
    // it goes through the mapping.
    const std::string path = Play(t, b);
    // 0.1 mm units: 100 is 28 points from the left, 200 to 400 are 57 to 113 points from the top.
    EXPECT_EQ(Show(path, "pages/1/Annots/1/Rect"), "[ 28 729 85 785 ]\n");
}

TEST(CommentCommands, RawPdfTextMustBeWellFormedAndStaysInsideItsObject)
{
    // Each text either tries to leave the dictionary it is written into or would leave it
    // unreadable: a closing bracket pair too many, a stream keyword, an open string or array, a
    // reference to another object, or a comment that would hide what follows it.
    const struct { const char* name; int32_t code; const char* text; } kCases[] = {
        {"field ending its object", 511, "000/FT/Tx/T(a)>> endobj 99 0 obj <</Evil true"},
        {"field with a stream", 511, "000/FT/Tx/T(a)/S stream"},
        {"field with an open string", 510, "000/FT/Tx/V(abc"},
        {"field with a reference", 511, "000/FT/Tx/T(a)/Parent 1 0 R"},
        {"page entries ending the page", 524, "/Tabs /S >> endobj"},
        {"page entries with a comment", 524, "/Tabs /S % >>"},
        {"unbalanced array", 524, "/Foo [ 1 2"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // A new device for each case keeps a field or page entry of one case from showing up in
        // the next.
        TPdfTestDevice t;
        TOruEmfBuilder b = Page();
        b.Command(c.code, {10, 10, 100, 40}, c.text);
        const std::string path = Play(t, b);
        EXPECT_EQ(t.Bytes().find("Evil"), std::string::npos);
        // A bad text is refused as a whole and not cut at the faulty place: "/Tabs /S >> endobj"
        // starts with a valid entry, and still no /Tabs may arrive on the page.
        EXPECT_EQ(Show(path, "Root/AcroForm"), "null\n");
        EXPECT_EQ(Show(path, "pages/1/Tabs"), "null\n");
    }
}

TEST(CommentCommands, StringsOfRawTextAreEncryptedWithTheirObject)
{
    TPdfTestDevice t;
    TOruEmfBuilder b = Page();
    // The strings stand in different forms and depths: literal, hexadecimal, and inside nested
    // dictionaries of the page. All of them have to be found within the raw text and encrypted.
    b.Command(511, {10, 10, 100, 40}, "000/FT/Tx/V(plain value)/T(secret name)/TU <48656C6C6F>")
        .Command(524, {0, 0, 0, 0}, "/PieceInfo << /Quov << /Private (page secret) >> >>");
    const std::string path = Play(t, b, true);
    // Covers both the field name and the page's private text, since both contain this word.
    // Absence alone would also fit a dropped text, so the values are read back with the password
    // below.
    EXPECT_EQ(t.Bytes().find("secret"), std::string::npos);
    EXPECT_EQ(t.Bytes().find("plain value"), std::string::npos);
    // The shell prints the exit code of qpdf, so the output "0" with its line end means the check
    // passed.
    EXPECT_EQ(RunCommand("qpdf --check --password=user '" + path + "' >/dev/null; echo $?").Output, "0\n");
    EXPECT_EQ(Pypdf(path, "f = r.get_fields()['secret name']\nprint(f.get('/V'), f.get('/TU'))\n"
                          "print(r.pages[0]['/PieceInfo']['/Quov']['/Private'])\n", "user"),
              "plain value Hello\npage secret\n");
}

TEST(CommentCommands, FormsByNameAndBitmapsKeptUnderAKey)
{
    TPdfTestDevice t;
    auto& device = StartA4(t);
    // The form is recorded before the pages that use it, because command 506 finds it by its name.
    device.BeginForm("Stamp", 100, 100, 72, 72, 0);
    device.FillRectColor(0, 0, 100, 100, 0x000000);
    device.EndForm();
    // Two pages each draw the bitmap under the key "logo": it is embedded once.
    for (int page = 0; page < 2; ++page)
    {
        // Each pass builds a metafile of its own, and each play produces a page, as the page
        // numbers 1 and 2 in the image list confirm.
        TOruEmfBuilder b = Page();
        // The key of 512 applies to the bitmap that follows it, so the two must stay in this
        // order.
        b.Command(506, {400, 400, 500, 500}, "stamp")               // names are matched without case
            .Command(512, {0, 0, 0, 0}, "logo")
            .StretchDIBits(100, 100, 100, 100, 4, 4, 0x000000);
        const std::string emf = b.Eof().Bytes();
        device.PlayEnhMetafile(TOruMetafileHandle::AddEnhanced(emf), 0, 0, 0, 0, 0, 0);
    }
    device.EndDoc();
    const std::string path = CheckedFile(t, "forms-and-keys.pdf");
    // The first two lines of the list are its headings and are skipped, leaving one line for each
    // image shown.
    const std::string list = RunCommand("pdfimages -list '" + path + "' | tail -n +3").Output;
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 2) << list;   // one image object, shown twice
    // The columns are the page and a running number from 0, so the second page is expected with
    // number 1.
    EXPECT_NE(list.find("   1     0 image"), std::string::npos) << list;
    EXPECT_NE(list.find("   2     1 image"), std::string::npos) << list;
    const TOruPixmap second = RenderPage(path, 2, 72, true);
    // The form rectangle of 400 to 500 units is 300 to 375 points, and the bitmap below covers 75
    // to 150 points.
    EXPECT_GT(second.MeanInk(305, 305, 370, 370), 0.9) << "the form fills its rectangle";
    EXPECT_GT(second.MeanInk(80, 80, 145, 145), 0.9) << "the kept bitmap is drawn again";
}
