// Link and destination actions through the exported C interface.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Quov200A.h"
#include "support/OruTestFiles.h"

namespace
{
// Gathers the host messages of kind 1 in the order they arrive. The object's address goes to
// ORUPDF_Initialize together with Callback and comes back as self, so the object has to live until
// the engine has been finalized.
struct TMessages
{
    std::vector<std::pair<int, std::string>> Items;
    static void ORUPDF_CALL Callback(void* self, int32_t kind, int32_t value, void* data)
    {
        // The kind is tested before data is touched, because data is read here as zero-terminated
        // text. Messages of another kind are dropped, so a count of Items says nothing about them.
        if (kind == 1)
            static_cast<TMessages*>(self)->Items.emplace_back(value, static_cast<const char*>(data));
    }
};

TOruActionParams Area(int32_t x, int32_t y, int32_t width, int32_t height, const char* target)
{
    // Value initialization zeroes the whole struct. The copy below stops one byte short of the end
    // of Target, so that last byte stays zero and the text is terminated even when a longer target
    // is cut. TextFlags and TextPtr start out as zero too.
    TOruActionParams p{};
    p.X = x;
    p.Y = y;
    p.Width = width;
    p.Height = height;
    std::strncpy(p.Target, target, sizeof p.Target - 1);
    return p;
}

std::string LastError(TOruEngineHandle* h)
{
    char buffer[256];
    ORUPDF_GetLastError(h, buffer, sizeof buffer);
    return buffer;
}
}

// Drives one document through the C interface in the order BEGINDOC, STARTPAGE, actions, ENDPAGE,
// ENDDOC, and then compares the written bytes with what mupdf reads. The target of the second link
// is defined on a later page than the link itself.
TEST(LinkActions, HostUnitsBecomePointsAndTargetsResolve)
{
    TMessages messages;
    TOruEngineHandle* h = ORUPDF_Initialize(0, 0, 0, 2, &TMessages::Callback, &messages);
    ASSERT_NE(h, nullptr);
    const std::string path = TestTempPath("actions.pdf");
    TOruPageRecord page{};
    page.PageWidth = 2480;                          // A4 at 300 dpi: 595 x 842 points
    page.PageHeight = 3508;
    page.XRes = 300;
    page.YRes = 300;
    ASSERT_EQ(ORUPDF_InitializePage(h, 0, &page), 1);
    ASSERT_EQ(ORUPDF_Action(h, ORUPDF_BEGINDOC, 0, const_cast<char*>(path.c_str())), 0);

    // At 300 dpi, 300 units are 72 points and 116 units are about 28. Measured from the top of an
    // 842-point page, the area reaches from 770 down to 742, which gives the /Rect checked below.
    TOruActionParams link = Area(300, 300, 300, 116, "http://example.com/");
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_LINK, 0, &link), ORUPDF_ACTION_ERROR);
    EXPECT_EQ(LastError(h), "No page active! (4541)");

    ASSERT_EQ(ORUPDF_Action(h, ORUPDF_STARTPAGE, 0, nullptr), 0);
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_LINK, 0, &link), 0);
    TOruActionParams named = Area(300, 600, 300, 50, "Summary");
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_LINK, 0, &named), 0);
    TOruActionParams withAction = Area(0, 0, 30, 30, "ignored");
    static const char kNext[] = "/S/Named/N/NextPage";
    // With this flag and a text in TextPtr, the text becomes the action. The target "ignored" is
    // not looked up either, or a second "not found" message would arrive.
    withAction.TextFlags = 0x01;
    withAction.TextPtr = kNext;
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_LINK, 0, &withAction), 0);
    TOruActionParams unterminated = Area(0, 100, 30, 30, "");
    std::memset(unterminated.Target, 'x', sizeof unterminated.Target);   // no terminating zero
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_LINK, 0, &unterminated), 0);
    ASSERT_EQ(ORUPDF_Action(h, ORUPDF_ENDPAGE, 0, nullptr), 0);
    ASSERT_EQ(ORUPDF_Action(h, ORUPDF_STARTPAGE, 0, nullptr), 0);
    // 150 and 1500 units at 300 dpi are 36 and 360 points, and 842 - 360 gives the 482 in the /XYZ
    // below. The name differs from the link's "Summary" in case and still has to match.
    TOruActionParams dest = Area(150, 1500, 0, 0, "SUMMARY");
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_DESTINATION, 0, &dest), 0);
    ASSERT_EQ(ORUPDF_Action(h, ORUPDF_ENDPAGE, 0, nullptr), 0);
    ASSERT_EQ(ORUPDF_Action(h, ORUPDF_ENDDOC, 0, nullptr), 0);
    ORUPDF_Finalize(h);

    std::string report;
    EXPECT_TRUE(QpdfCheckPasses(path, &report)) << report;
    const std::string bytes = ReadFileBytes(path);
    EXPECT_NE(bytes.find("/Rect [72 742 144 770]"), std::string::npos);                 // 300 dpi units in points
    EXPECT_NE(bytes.find("/A << /S/Named/N/NextPage >>"), std::string::npos);
    EXPECT_NE(bytes.find("/Dest [ "), std::string::npos);
    // The 256 bytes of an unterminated target are read and no more.
    ASSERT_EQ(messages.Items.size(), 1u);
    EXPECT_EQ(messages.Items[0].second, "Bookmark \"" + std::string(256, 'x') + "\" not found");
    // (pdfinfo -url of poppler 22.12 crashes on links without action, so mupdf reads this file.)
    EXPECT_EQ(RunCommand("mutool show '" + path + "' pages/1/Annots/1/A/URI").Output, "(http://example.com/)\n");
    // The named link lands on page 2 at 36 points from the left, 360 from the top.
    EXPECT_EQ(RunCommand("mutool show '" + path + "' pages/1/Annots/2/Dest").Output.substr(0, 2), "[ ");
    const std::string target = RunCommand("mutool show '" + path + "' pages/1/Annots/2/Dest").Output;
    const std::string page2 = RunCommand("mutool show '" + path + "' pages/2 | head -1").Output;
    // The link shows its page as "[ N 0 R" and the page shows itself as "N 0 obj". Both are cut
    // down to "N 0 obj", so the comparison holds whatever number the page object received.
    EXPECT_EQ(target.substr(2, target.find(" 0 R") - 2) + " 0 obj", page2.substr(0, page2.find(" 0 obj") + 6));
    EXPECT_NE(target.find("/XYZ 36 482 0 ]"), std::string::npos) << target;
}
