// Link annotations and named destinations: action texts, rectangles, late resolution.
#include <gtest/gtest.h>

#include "interactive/OruDestinations.h"
#include "interactive/OruPdfLink.h"
#include "pdf/OruPdfDocument.h"
#include "support/OruPdfTestDevice.h"

// Each case builds a document of its own and checks the text of the annotation first, then the
// finished file. The scheme is recognised in either case while the address keeps its spelling, and
// a page that is absent or not a number becomes 0.
TEST(Links, ActionOfEachTargetKind)
{
    const struct { const char* name; const char* target; const char* action; const char* text; } kCases[] = {
        {"web address in capitals", "HTTP://Example.com/a", "", "/A << /Type/Action/S/URI/URI (HTTP://Example.com/a) >>"},
        {"secure web address", "https://x.org", "", "/A << /Type/Action/S/URI/URI (https://x.org) >>"},
        {"mail address", "mailto:a@b.c", "", "/A << /Type/Action/S/URI/URI (mailto:a@b.c) >>"},
        {"parenthesis escaped", "http://x/(1)", "", "/A << /Type/Action/S/URI/URI (http://x/\\(1\\)) >>"},
        {"launch", "launch://notes.txt", "", "/A << /Type/Action/S/Launch/F (notes.txt) >>"},
        {"other file at page 3", "GoToR://other.pdf#3", "", "/A << /Type/Action/S/GoToR/F (other.pdf) /D [3/XYZ 0 0 null] >>"},
        {"other file, no page number", "GoToR://other.pdf#x", "", "/A << /Type/Action/S/GoToR/F (other.pdf) /D [0/XYZ 0 0 null] >>"},
        {"other file without page: its first", "GoToR://other.pdf", "", "/A << /Type/Action/S/GoToR/F (other.pdf) /D [0/XYZ 0 0 null] >>"},
        {"action text wins", "http://ignored", "/S/Named/N/NextPage", "/A << /S/Named/N/NextPage >>"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        TPdfTestDevice t;
        TOruPDFDeviceEX& device = StartA4(t);
        device.StartPage(0, 0, 72, 72, 0);
        const std::string action = c.action;
        // An empty action in the table is passed as a null pointer, which lets the target decide.
        // A non-null text takes precedence, as the last case shows.
        device.AddLinkArea(72, 72, 72, 28, c.target, action.empty() ? nullptr : &action);
        TOruPDFLink& link = static_cast<TOruPDFLink&>(*device.FLateObjects.back());
        // The area is 72 points from the left and top, 72 wide and 28 high. On a page 842 points
        // high its edges are 842 - 72 = 770 and 842 - 100 = 742.
        EXPECT_EQ(link.FText, std::string("/Type/Annot/Subtype/Link\n/Rect [72 742 144 770]\n/Border [0 0 0]\n") + c.text);
        // These targets are turned into an action at once. A name stored here would mean that a
        // destination still has to be looked up when the document ends.
        EXPECT_TRUE(link.FTargetName.empty());
        device.EndPage();
        device.EndDoc();
        const std::string path = CheckedFile(t, "link.pdf");
        // poppler reads every action (it fails on a remote go-to without destination).
        EXPECT_EQ(RunCommand("pdfinfo -url '" + path + "' >/dev/null 2>&1; echo $?").Output, "0\n");
    }
}

TEST(Links, ReadersSeeTheAnnotations)
{
    TPdfTestDevice t;
    TOruPDFDeviceEX& device = StartA4(t);
    device.StartPage(0, 0, 72, 72, 0);
    device.AddLinkArea(72, 72, 72, 28, "http://example.com/one", nullptr);
    device.AddLinkArea(72, 200, 72, 28, "mailto:someone@example.com", nullptr);
    device.EndPage();
    device.StartPage(0, 0, 72, 72, 0);
    device.AddLinkArea(10, 10, 10, 10, "https://example.com/two", nullptr);
    device.EndPage();
    device.EndDoc();
    const std::string path = CheckedFile(t, "links.pdf");
    // pdfinfo prints a page number before each address. The searches include that number, so a
    // link attached to the wrong page fails even if its address is right.
    const std::string urls = RunCommand("pdfinfo -url '" + path + "'").Output;
    EXPECT_NE(urls.find("   1  Annotation    http://example.com/one\n"), std::string::npos) << urls;
    EXPECT_NE(urls.find("   1  Annotation    mailto:someone@example.com\n"), std::string::npos) << urls;
    EXPECT_NE(urls.find("   2  Annotation    https://example.com/two\n"), std::string::npos) << urls;
}

// A link may name a destination that does not exist yet. Its /Dest can be completed only once the
// later pages have been added, and until then the missing name must not be reported.
TEST(Links, NamedTargetResolvesAtEndOfDocumentIgnoringCase)
{
    TPdfTestDevice t;
    TOruPDFDeviceEX& device = StartA4(t);
    device.StartPage(0, 0, 72, 72, 0);
    device.AddLinkArea(72, 72, 72, 28, "Chapter2", nullptr);      // the name comes four pages later
    device.EndPage();
    for (int i = 2; i <= 5; ++i)
    {
        device.StartPage(0, 0, 72, 72, 0);
        if (i == 5)
        {
            // The position counts from the top of the page, so 100 becomes 842 - 100 = 742 in the
            // written destination. The duplicate on the next line would give 842 and is recognised
            // by that.
            device.AddDestName("CHAPTER2", 36, 100);
            device.AddDestName("chapter2", 0, 0);                  // a second entry; the first one wins
        }
        device.EndPage();
    }
    // The last entry of FKids is the fifth page at this point. Its object number is kept for
    // comparison with the reference written into the link.
    const int page5 = device.FCatalog->FPages->FKids.back()->GetObjectNumber();
    device.EndDoc();
    const std::string path = CheckedFile(t, "forward.pdf");
    EXPECT_TRUE(t.Messages.empty());
    const std::string bytes = t.Bytes();
    EXPECT_NE(bytes.find("/Border [0 0 0]\n/Dest [ " + std::to_string(page5) + " 0 R /XYZ 36 742 0]"),
              std::string::npos);
    // mupdf follows the link of the first page to the fifth page.
    const std::string shown = RunCommand("mutool show '" + path + "' pages/1/Annots/1/Dest").Output;
    EXPECT_EQ(shown, "[ " + std::to_string(page5) + " 0 R /XYZ 36 742 0 ]\n");
}

// Two links to the same unknown name give two messages, one for each link, however often the text
// of a link is requested.
TEST(Links, MissingNameIsReportedOncePerLinkAndLeavesNoAction)
{
    TPdfTestDevice t;
    TOruPDFDeviceEX& device = StartA4(t);
    device.StartPage(0, 0, 72, 72, 0);
    device.AddLinkArea(0, 0, 10, 10, "nowhere", nullptr);
    device.AddLinkArea(0, 20, 10, 10, "nowhere", nullptr);
    auto& first = static_cast<TOruPDFLink&>(*device.FLateObjects.front());
    // GetAsString performs the lookup. When the name is unknown, it reports that and returns FText
    // unchanged, so the annotation remains in the file without a destination.
    EXPECT_EQ(first.GetAsString(), first.FText);
    EXPECT_EQ(first.GetAsString(), first.FText);                   // asked again: no second message
    device.EndPage();
    device.EndDoc();
    // The first link has been asked twice above and is written at the end of the document as well,
    // yet it accounts for just one of the two messages.
    ASSERT_EQ(t.Messages.size(), 2u);
    for (const auto& m : t.Messages)
        EXPECT_EQ(m, std::make_pair(1, std::string("Bookmark \"nowhere\" not found")));
    const std::string bytes = t.Bytes();
    EXPECT_EQ(bytes.find("/Dest"), std::string::npos);
    EXPECT_EQ(bytes.find("/A <<"), std::string::npos);
    CheckedFile(t, "missing.pdf");
}

// A link needs an open page to belong to. The call is refused both before the first StartPage and
// after EndPage, so having had a page earlier is not enough.
TEST(Links, NoPageActive)
{
    TPdfTestDevice t;
    TOruPDFDeviceEX& device = StartA4(t);
    EXPECT_EQ(ErrorOf([&] { device.AddLinkArea(0, 0, 1, 1, "http://x", nullptr); }), "No page active!");
    device.StartPage(0, 0, 72, 72, 0);
    device.EndPage();
    EXPECT_EQ(ErrorOf([&] { device.AddLinkArea(0, 0, 1, 1, "http://x", nullptr); }), "No page active!");
    device.EndDoc();
}

// Destinations may be added while no page is open, unlike links. The name waits for the next page
// to start, and if none follows, it remains known but has no page to point to.
TEST(Links, DestinationBetweenPagesBelongsToTheNextPage)
{
    TPdfTestDevice t;
    TOruPDFDeviceEX& device = StartA4(t);
    device.AddDestName("start", 0, 0);                              // before any page
    device.StartPage(0, 0, 72, 72, 0);
    device.AddLinkArea(0, 0, 10, 10, "start", nullptr);
    device.AddLinkArea(0, 20, 10, 10, "late", nullptr);
    // Read while the page is open, since FCurrentPage is needed for it.
    const int page1 = device.FCurrentPage->GetObjectNumber();
    device.EndPage();
    device.AddDestName("late", 0, 0);                               // after the last page: no page at all
    device.EndDoc();
    const std::string bytes = t.Bytes();
    EXPECT_NE(bytes.find("/Dest [ " + std::to_string(page1) + " 0 R /XYZ 0 842 0]"), std::string::npos);
    // The second search starts five characters after the first hit, just past "/Dest", so any
    // further destination is found. The link to "late" must have none, and as the name itself is
    // known, no message is sent for it either.
    EXPECT_EQ(bytes.find("/Dest", bytes.find("/Dest") + 5), std::string::npos);
    EXPECT_TRUE(t.Messages.empty());
    CheckedFile(t, "between.pdf");
}

// Calls WriteDest directly, with the page given first and then with a name. A name overrides the
// page, the kind and the position passed along with it.
TEST(Links, DestinationKinds)
{
    TPdfTestDevice t;
    TOruPDFDeviceEX& device = StartA4(t);
    device.StartPage(0, 0, 300, 300, 0);                            // resolution other than 72: positions stay points
    TOruPDFPage& page = *device.FCurrentPage;
    const std::string ref = page.GetReference();
    // The area starts at 10, 100 and measures 200 by 50. On the 842-point page this gives top 742,
    // bottom 692 and right edge 210. FitV and FitBV take the left position, FitH and FitBH the top
    // one, and an unknown kind falls back to FitB.
    const struct { const char* name; int32_t kind; const char* text; } kCases[] = {
        {"xyz", 0, "/XYZ 10 742 2]"}, {"fit", 1, "/Fit ]"}, {"fit width", 2, "/FitV 10]"},
        {"fit height", 3, "/FitH 742]"}, {"area below its top", 4, "/FitR 10 692 210 742]"},
        {"fit box", 5, "/FitB ]"}, {"unknown kind", 9, "/FitB ]"}, {"box width", 6, "/FitBV 10]"},
        {"box height", 7, "/FitBH 742]"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WriteDest(device, &page, c.kind, 10, 100, 200, 50, 2, ""), "/Dest [ " + ref + " " + c.text);
    }
    // The page is valid here, but the name counts. An unknown name gives an empty text and a
    // message instead of falling back to the page.
    EXPECT_EQ(WriteDest(device, &page, 1, 10, 100, 200, 50, 2, "absent"), "");
    ASSERT_EQ(t.Messages.size(), 1u);
    EXPECT_EQ(t.Messages[0].second, "Bookmark \"absent\" not found");
    device.AddDestName("here", 5, 42);
    // No page is needed, because the name carries its own page and position: 5 from the left and
    // 842 - 42 = 800. Kind 1 and the zoom of 3 have no effect, and the result is /XYZ with zoom 0.
    EXPECT_EQ(WriteDest(device, nullptr, 1, 0, 0, 0, 0, 3, "HERE"), "/Dest [ " + ref + " /XYZ 5 800 0]");
    device.EndPage();
    device.EndDoc();
}

// Link addresses are strings in the document and must be encrypted like the others. The test looks
// for the plain text in the raw bytes and then lets readers recover it with the password, once for
// each key length.
TEST(Links, EncryptedDocumentKeepsItsAddresses)
{
    for (const uint8_t keyLength : {0, 1})
    {
        SCOPED_TRACE(keyLength ? "128-bit" : "40-bit");
        TPdfTestDevice t;
        TOruPDFDeviceEX& device = static_cast<TOruPDFDeviceEX&>(*t.Device);
        // The security settings are filled in before StartA4 opens the document.
        device.FSettings.SecurityFlags = 0x01;
        device.FSettings.KeyLength = keyLength;
        device.FSettings.UserPassword = "user";
        device.FSettings.OwnerPassword = "owner";
        StartA4(t);
        device.StartPage(0, 0, 72, 72, 0);
        device.AddLinkArea(72, 72, 72, 28, "http://example.com/(secret)", nullptr);
        device.AddLinkArea(72, 172, 72, 28, "GoToR://other file.pdf#2", nullptr);
        device.EndPage();
        device.EndDoc();
        // Confirms that encryption is on before the absence of the address is taken as its result.
        ASSERT_NE(t.Bytes().find("/Encrypt"), std::string::npos);
        EXPECT_EQ(t.Bytes().find("example.com"), std::string::npos);
        const std::string path = t.SaveTemp("encrypted.pdf");
        EXPECT_EQ(RunCommand("qpdf --check --password=user '" + path + "' >/dev/null; echo $?").Output, "0\n");
        const std::string urls = RunCommand("pdfinfo -upw user -url '" + path + "'").Output;
        EXPECT_NE(urls.find("http://example.com/(secret)"), std::string::npos) << urls;
        // The address of a remote file is checked through qpdf, which decrypts the file and, with
        // object streams disabled, writes its objects as plain text that can be searched.
        const std::string plain = RunCommand("qpdf --password=user --decrypt --qdf --object-streams=disable '" +
                                             path + "' -").Output;
        EXPECT_NE(plain.find("/F (other file.pdf)"), std::string::npos);
    }
}

// An action text from the host is parsed before it is used, so that the strings inside it can be
// encrypted one by one and a text that does not form a single dictionary body can be refused.
TEST(Links, ActionTextIsCheckedAndItsStringsEncrypted)
{
    TPdfTestDevice t;
    TOruPDFDeviceEX& device = StartA4(t, "user");
    device.StartPage(0, 0, 72, 72, 0);
    const std::string script = "/S/JavaScript/JS(app.alert\\(\"hidden words\"\\))";
    device.AddLinkArea(72, 72, 72, 28, "", &script);
    // This text closes the dictionaries and the object too early and then opens another one.
    // Copied as it stands, it would break the structure of the file. It is expected to be dropped
    // whole, leaving the link to its web address.
    const std::string breakout = "/S/Named/N/NextPage >> >> endobj 99 0 obj << /Evil true";
    device.AddLinkArea(72, 172, 72, 28, "http://example.com/", &breakout);
    device.EndPage();
    device.EndDoc();
    const std::string path = t.SaveTemp("action-text.pdf");
    EXPECT_EQ(t.Bytes().find("hidden words"), std::string::npos);
    EXPECT_EQ(t.Bytes().find("Evil"), std::string::npos);
    EXPECT_EQ(RunCommand("qpdf --check --password=user '" + path + "' >/dev/null; echo $?").Output, "0\n");
    const std::string plain = QpdfDecrypted(path, "user");
    // qpdf puts a space between /JS and its string. The escaped parentheses must come back
    // unchanged, which shows that the string was encrypted from its real content and not from a
    // damaged copy.
    EXPECT_NE(plain.find("/JS (app.alert\\(\"hidden words\"\\))"), std::string::npos);
    // The malformed action is left out and the target decides, with a message to the host.
    EXPECT_NE(plain.find("/URI (http://example.com/)"), std::string::npos);
    ASSERT_EQ(t.Messages.size(), 1u);
    EXPECT_EQ(t.Messages[0].second, "Link action is not well-formed PDF and was left out");
}
