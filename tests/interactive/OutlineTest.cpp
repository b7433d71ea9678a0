// The outline: insertion modes, titles, targets, counts and the faults of unbounded input.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "interactive/OruDestinations.h"
#include "interactive/OruOutline.h"
#include "pdf/OruPdfDocument.h"
#include "support/OruPdfTestDevice.h"

namespace
{
// Makes a node from the title, converted by DocumentText for the device, and inserts it by mode
// and n. The result is the index of the item, counted from 1, or 0 when the mode adds no item.
int32_t Add(TOruPDFDevice& device, const std::string& title, int32_t mode, int32_t n = 0,
            const std::string& target = "")
{
    return AddOutlineItem(device, NewOutlineNode(device, DocumentText(device, title), target), mode, n);
}

// mupdf's view of the outline without the targets: one line per item, its open mark
// ("+" closed with children, "|" otherwise), a tab per level and the quoted title.
std::string MutoolOutline(const std::string& path)
{
    // Error output is merged in, so a warning from mutool becomes an extra line and makes the
    // comparison of the trees fail.
    const std::string shown = RunCommand("mutool show '" + path + "' outline 2>&1").Output;
    std::string out;
    size_t start = 0;
    while (start < shown.size())
    {
        size_t end = shown.find('\n', start);
        if (end == std::string::npos)
            end = shown.size();
        const std::string line = shown.substr(start, end - start);
        // The target follows the closing quote of the title, so cutting at the last quote removes
        // it. A line without a quote, such as a warning, is kept whole.
        const size_t close = line.rfind('"');
        out += (close == std::string::npos ? line : line.substr(0, close + 1)) + "\n";
        start = end + 1;
    }
    return out;
}

// One insertion: the title, the mode and its argument N. N may be a number of levels or the index
// of an item, depending on the mode.
struct TStep
{
    const char* Title;
    int32_t Mode;
    int32_t N;
};

// Adds the items on one page and gives the outline mupdf reads back.
std::string OutlineOf(const std::vector<TStep>& steps, std::vector<int32_t>* results = nullptr)
{
    TPdfTestDevice t;
    TOruPDFDeviceEX& device = StartA4(t);
    device.StartPage(0, 0, 72, 72, 0);
    for (const TStep& s : steps)
    {
        // The steps run strictly in order, since each mode works from the insertion point left by
        // the step before. The returned index is recorded even when it is 0.
        const int32_t index = Add(device, s.Title, s.Mode, s.N);
        if (results)
            results->push_back(index);
    }
    device.EndPage();
    device.EndDoc();
    return MutoolOutline(CheckedFile(t, "outline.pdf"));
}
}

TEST(Outline, ModesPlaceItemsRelativeToTheCurrentOne)
{
    // In the first case A is at the top, B becomes its child and C a child of B. D climbs one
    // level and stands beside B, and E follows D as a sibling. Mode 3 moves by N levels and fills
    // skipped ones with untitled items. Modes 5 and 6 read a positive N as an item index, for a
    // sibling or a child of that item. An index equal to the one the new item will get refers to
    // the current item instead.
    const struct { const char* name; std::vector<TStep> steps; const char* tree; } kCases[] = {
        {"children, one level up, sibling", {{"A", 1, 0}, {"B", 4, 0}, {"C", 4, 0}, {"D", 2, 0}, {"E", 1, 0}},
         "+\t\"A\"\n+\t\t\"B\"\n|\t\t\t\"C\"\n|\t\t\"D\"\n|\t\t\"E\"\n"},
        {"mode 3 with N 2 leads down through a placeholder", {{"A", 1, 0}, {"X", 3, 2}},
         "+\t\"A\"\n+\t\t\"\"\n|\t\t\t\"X\"\n"},
        {"mode 3 with N -1 climbs one level", {{"A", 1, 0}, {"B", 4, 0}, {"C", 4, 0}, {"D", 3, -1}},
         "+\t\"A\"\n+\t\t\"B\"\n|\t\t\t\"C\"\n|\t\t\"D\"\n"},
        {"mode 5 with N 1 ends item 1's level", {{"A", 1, 0}, {"B", 4, 0}, {"C", 5, 1}},
         "+\t\"A\"\n|\t\t\"B\"\n|\t\"C\"\n"},
        {"mode 5 with its own index: sibling of the current item", {{"A", 1, 0}, {"B", 4, 0}, {"C", 5, 3}, {"D", 1, 0}},
         "+\t\"A\"\n|\t\t\"B\"\n|\t\t\"C\"\n|\t\t\"D\"\n"},
        {"mode 5 with N -1: sibling one level up", {{"A", 1, 0}, {"B", 4, 0}, {"C", 4, 0}, {"D", 5, -1}},
         "+\t\"A\"\n+\t\t\"B\"\n|\t\t\t\"C\"\n|\t\t\"D\"\n"},
        {"mode 6 with N 1: child of item 1", {{"A", 1, 0}, {"B", 1, 0}, {"C", 6, 1}},
         "+\t\"A\"\n|\t\t\"C\"\n|\t\"B\"\n"},
        {"mode 6 with its own index: child of the current item", {{"A", 1, 0}, {"B", 6, 2}, {"C", 1, 0}},
         "+\t\"A\"\n|\t\t\"B\"\n|\t\t\"C\"\n"},
        {"mode 6 with N -1 mirrors mode 5", {{"A", 1, 0}, {"B", 4, 0}, {"C", 6, -1}},
         "+\t\"A\"\n|\t\t\"B\"\n|\t\t\"C\"\n"},
        {"mode 6 with N 0 and mode 5 with N 0: top level", {{"A", 1, 0}, {"B", 4, 0}, {"C", 6, 0}, {"D", 4, 0}, {"E", 5, 0}},
         "+\t\"A\"\n|\t\t\"B\"\n+\t\"C\"\n|\t\t\"D\"\n|\t\"E\"\n"},
        {"most negative N climbs to the top", {{"A", 1, 0}, {"B", 4, 0}, {"C", 3, INT32_MIN}, {"D", 5, INT32_MIN}},
         "+\t\"A\"\n|\t\t\"B\"\n|\t\"C\"\n|\t\"D\"\n"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // The tree is compared as mupdf reads it from the saved file, so wrong links between the
        // items show up here as well as wrong placement.
        EXPECT_EQ(OutlineOf(c.steps), c.tree);
    }
}

TEST(Outline, ModeTwoWithNOnlyClimbsAndLinksNothing)
{
    std::vector<int32_t> indices;
    // B only moves the insertion point up to A and takes no index; C becomes A's sibling
    // and item 2 is still A1.
    EXPECT_EQ(OutlineOf({{"A", 1, 0}, {"A1", 4, 0}, {"B", 2, 1}, {"C", 1, 0}, {"D", 5, 2}}, &indices),
              "+\t\"A\"\n|\t\t\"A1\"\n|\t\t\"D\"\n|\t\"C\"\n");
    // The step that just climbs returns 0 and uses up no number, so C is 3 and D is 4. If it did
    // take a number, later calls in modes 5 and 6 would refer to the wrong items.
    EXPECT_EQ(indices, (std::vector<int32_t>{1, 2, 0, 3, 4}));
}

TEST(Outline, CountsTellReadersHowManyItemsOpeningShows)
{
    TPdfTestDevice t;
    TOruPDFDeviceEX& device = StartA4(t);
    device.StartPage(0, 0, 72, 72, 0);
    // The items form two top-level entries, Top and Next. Top holds One, Two and Three, and Two
    // holds Two.a and Two.b. Mode 2 climbs one level each time, from Two.b to Three and from Three
    // to Next.
    Add(device, "Top", 1);
    Add(device, "One", 4);
    Add(device, "Two", 1);
    Add(device, "Two.a", 4);
    Add(device, "Two.b", 1);
    Add(device, "Three", 2);
    Add(device, "Next", 2);
    device.EndPage();
    device.EndDoc();
    const std::string path = CheckedFile(t, "counts.pdf");
    const std::string plain = QpdfDecrypted(path, "");
    // Closed items: minus their children; the root: the two visible top-level items.
    EXPECT_NE(plain.find("/Count -3"), std::string::npos);
    // The -2 belongs to Two. Its children are not added to the -3 of Top, because Two is closed
    // itself and opening Top does not reveal them.
    EXPECT_NE(plain.find("/Count -2"), std::string::npos);
    // The line end is part of the search, so a longer number starting with 2 does not match.
    EXPECT_NE(plain.find("/Count 2\n"), std::string::npos);
    const std::string json = RunCommand("qpdf --json --json-key=outlines '" + path + "'").Output;
    // The sign of /Count is what tells a reader that an item is closed. qpdf's view of "Top"
    // confirms that the negative number is understood that way.
    EXPECT_NE(json.find("\"open\": false,\n      \"title\": \"Top\""), std::string::npos) << json;
}

// A huge N in mode 3 asks for more placeholder levels than could be created. The depth is cut at
// kMaxDepth, and the resulting chain must still be written and read back by mupdf.
TEST(Outline, DeepPlaceholderChainsAreCappedAndWrittenWithoutRecursion)
{
    TPdfTestDevice t;
    TOruPDFDeviceEX& device = StartA4(t);
    device.StartPage(0, 0, 72, 72, 0);
    Add(device, "A", 1);
    for (int i = 0; i < 100; ++i)
        Add(device, "deep", 3, INT32_MAX);
    device.EndPage();
    device.EndDoc();
    const std::string outline = MutoolOutline(CheckedFile(t, "deep.pdf"));
    size_t deepest = 0;
    for (size_t at = outline.find("\"deep\""); at != std::string::npos; at = outline.find("\"deep\"", at + 1))
    {
        // On the first line rfind finds nothing and returns npos. Adding 1 wraps that to 0, which
        // is the start of the text, so the first line needs no special case.
        const size_t lineStart = outline.rfind('\n', at) + 1;
        // A line consists of one mark, one tab for each level and the quoted title. For "|", two
        // tabs and the title, the quote is at offset 3, and subtracting the mark leaves a depth of
        // 2.
        deepest = std::max(deepest, at - lineStart - 1);
    }
    // Each item goes at most one level below the cap; 100 items never make 100 * 2^31 objects.
    EXPECT_LE(deepest, static_cast<size_t>(TOruPDFOutline::kMaxDepth + 100));
    // The lower bound makes sure that the chain really reaches the cap. Without it, an outline
    // that ignored N would pass as well.
    EXPECT_GE(deepest, static_cast<size_t>(TOruPDFOutline::kMaxDepth - 1));
}

TEST(Outline, TitlesAreUnicodeWithBadBytesReplaced)
{
    TPdfTestDevice t;
    TOruPDFDeviceEX& device = StartA4(t);
    device.StartPage(0, 0, 72, 72, 0);
    Add(device, "Tab\there (a)", 1);
    // The charset applies to the titles added after it is set. One outline can therefore hold
    // titles from several code pages, each converted when its item is added.
    device.FBookmarkCharset = 128;                                  // Shift-JIS
    Add(device, "\x93\xfa\x96\x7b\xff" "x", 1);                     // 日本, a byte no sequence starts with, x
    device.FBookmarkCharset = 204;
    Add(device, "\xcf\xf0\xe8\xe2\xe5\xf2", 1);                     // Привет in code page 1251
    device.EndPage();
    device.EndDoc();
    // The expected text is UTF-8. In the second title the bytes 93 FA and 96 7B become one
    // character each, FF becomes the replacement character U+FFFD, and the x after it survives.
    // The tab in the first title has turned into a space.
    EXPECT_EQ(MutoolOutline(CheckedFile(t, "titles.pdf")),
              "|\t\"Tab here (a)\"\n|\t\"\xe6\x97\xa5\xe6\x9c\xac\xef\xbf\xbdx\"\n|\t\"\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\"\n");
}

// An item without a target name points to the page that is open when it is added, or to the next
// one if no page is open. A named target may be defined later and is matched without regard to
// case.
TEST(Outline, TargetsNamesPagesAndThePageThatComesNext)
{
    TPdfTestDevice t;
    TOruPDFDeviceEX& device = StartA4(t);
    device.StartPage(0, 0, 72, 72, 0);
    Add(device, "On page 1", 1);
    Add(device, "To a name", 1, 0, "Later");
    Add(device, "To nowhere", 1, 0, "Missing");
    device.EndPage();
    Add(device, "Between pages", 1);
    device.StartPage(0, 0, 72, 72, 0);
    device.AddDestName("later", 10, 42);
    device.EndPage();
    device.EndDoc();
    const std::string path = CheckedFile(t, "targets.pdf");
    const std::string shown = RunCommand("mutool show '" + path + "' outline 2>/dev/null").Output;
    EXPECT_NE(shown.find("\"On page 1\"\t#page=1&"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\"To a name\"\t#page=2&zoom=100,10,42"), std::string::npos) << shown;
    // An unknown name leaves the item in the outline without a destination, so a single wrong
    // target does not remove the title or disturb its neighbours.
    EXPECT_NE(shown.find("\"To nowhere\"\t(null)\n"), std::string::npos) << shown;     // no destination
    EXPECT_NE(shown.find("\"Between pages\"\t#page=2&"), std::string::npos) << shown;
    ASSERT_EQ(t.Messages.size(), 1u);
    EXPECT_EQ(t.Messages[0].second, "Bookmark \"Missing\" not found");
}

TEST(Outline, EncryptedTitlesDecryptToTheirText)
{
    TPdfTestDevice t;
    TOruPDFDeviceEX& device = static_cast<TOruPDFDeviceEX&>(*t.Device);
    // Set before StartA4, because the document is opened there.
    device.FSettings.SecurityFlags = 0x01;
    device.FSettings.KeyLength = 1;
    device.FSettings.UserPassword = "user";
    StartA4(t);
    device.StartPage(0, 0, 72, 72, 0);
    Add(device, "Secret chapter", 1);
    device.EndPage();
    device.EndDoc();
    const std::string path = t.SaveTemp("secret-outline.pdf");
    // Titles are stored with two bytes per character, so the search is for the letters with zero
    // bytes between them. The length of 5 has to be given, since the zeros would otherwise end the
    // search text after the S.
    EXPECT_EQ(t.Bytes().find("S\0e\0c", 0, 5), std::string::npos);
    const std::string json = RunCommand("qpdf --password=user --json --json-key=outlines '" + path + "'").Output;
    EXPECT_NE(json.find("\"title\": \"Secret chapter\""), std::string::npos) << json;
}

TEST(Outline, NoDocumentNoItem)
{
    TPdfTestDevice t;
    // No document has been begun on this device, so adding an item must raise an error rather than
    // build an outline that no document would write.
    EXPECT_EQ(ErrorOf([&] { Add(*t.Device, "A", 1); }), "Device is not open!");
}
