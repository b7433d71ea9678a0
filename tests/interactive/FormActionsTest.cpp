// Bookmark, form field, script and open-action codes through the exported C interface.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Quov200A.h"
#include "support/OruTestFiles.h"

namespace
{
// Owns one engine handle for a test and releases it at the end of the scope, also when an ASSERT
// leaves the test early. It must not be copied, since both copies would finalize the same handle.
struct THandle
{
    TOruEngineHandle* H = ORUPDF_Initialize(0, 0, 0, 2, nullptr, nullptr);
    ~THandle() { ORUPDF_Finalize(H); }
    // Takes the parameters before the number, the reverse of ORUPDF_Action, because most calls
    // here need no number.
    int32_t Run(int32_t code, void* params = nullptr, int32_t data = 0) { return ORUPDF_Action(H, code, data, params); }
    // A string literal does not convert to void*, so this overload takes the text and removes the
    // const that the C interface does not accept.
    int32_t Run(int32_t code, const char* text) { return Run(code, static_cast<void*>(const_cast<char*>(text))); }
    std::string LastError()
    {
        char buffer[256];
        ORUPDF_GetLastError(H, buffer, sizeof buffer);
        return buffer;
    }
};

// Fills a bookmark record whose other members are zero. Because of that, copying at most one byte
// less than the size of Name leaves a zero at its end, and a longer title is cut.
TOruActionParams Bookmark(const char* title, int32_t mode, int32_t level = 0)
{
    TOruActionParams p{};
    std::strncpy(p.Name, title, sizeof p.Name - 1);
    p.OutlineMode = mode;
    p.OutlineLevel = level;
    return p;
}
}

TEST(FormActions, BookmarksReturnTheirIndexAndTakeUnicodeTitles)
{
    THandle h;
    const std::string path = TestTempPath("bookmarks.pdf");
    // Document and page must be open before anything is added, and ENDPAGE and ENDDOC must follow
    // before the file is read.
    ASSERT_EQ(h.Run(ORUPDF_BEGINDOC, path.c_str()), 0);
    ASSERT_EQ(h.Run(ORUPDF_STARTPAGE), 0);
    TOruActionParams first = Bookmark("Intro", 1);
    // Indexes start at 1, and this return value is what a child passes as its level to name its
    // parent.
    EXPECT_EQ(h.Run(ORUPDF_BOOKMARK, &first), 1);
    TOruActionParams child = Bookmark("ignored", 4, 1);            // a child of item 1
    // The record holds just a pointer to the title, so the array has to live until the call is
    // over.
    static const char16_t kTitle[] = u"\u00c9t\u00e9 \u65e5\u672c";
    // With this flag and TextPtr set, the title comes from the UTF-16 text and Name is not used.
    child.TextFlags = 0x02;
    child.TextPtr = kTitle;
    EXPECT_EQ(h.Run(ORUPDF_BOOKMARK, &child), 2);
    // The call writes into the host's record, so a record used again does not hold the mode it was
    // first given.
    EXPECT_EQ(child.OutlineMode, 6);                                // the host's mode 4 goes in as 6
    ASSERT_EQ(h.Run(ORUPDF_ENDPAGE), 0);
    ASSERT_EQ(h.Run(ORUPDF_ENDDOC), 0);
    CheckedFile(ReadFileBytes(path), "bookmarks-check.pdf");
    const std::string shown = RunCommand("mutool show '" + path + "' outline").Output;
    EXPECT_NE(shown.find("+\t\"Intro\""), std::string::npos) << shown;
    // The second tab puts the child one level below Intro, and the bytes are its title in UTF-8.
    EXPECT_NE(shown.find("|\t\t\"\xc3\x89t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac\""), std::string::npos) << shown;
}

TEST(FormActions, FieldsWithMissingTextsAndScriptsInTheOpenAction)
{
    THandle h;
    const std::string path = TestTempPath("form-actions.pdf");
    // This setting is made before BEGINDOC; it is what puts a /GoTo action in front of the scripts
    // below.
    ORUPDF_SetIProp(h.H, 14, 1);                                    // open at the whole first page
    ASSERT_EQ(h.Run(ORUPDF_BEGINDOC, path.c_str()), 0);
    ASSERT_EQ(h.Run(ORUPDF_STARTPAGE), 0);
    TOruActionParams field{};
    field.Left = 72;
    field.Top = 72;
    field.X = 144;
    field.Y = 20;
    EXPECT_EQ(h.Run(ORUPDF_FORMFIELD, &field), 0);                 // no value, no tool-tip
    field.Width = 1;                                                // a check box, ticked
    field.Kind = 1;
    field.Top = 120;
    EXPECT_EQ(h.Run(ORUPDF_FORMFIELD, &field), 0);
    // The return value is the object number of the script, which the chain is compared with later.
    // A text without an equals sign has no name and gives -1.
    const int32_t init = h.Run(ORUPDF_JAVASCRIPT, "init=app.alert('(one)');");
    const int32_t more = h.Run(ORUPDF_JAVASCRIPT, "More=console.println(2);");
    EXPECT_GT(init, 0);
    EXPECT_GT(more, init);
    EXPECT_EQ(h.Run(ORUPDF_JAVASCRIPT, "no equals sign"), -1);
    // Event and script names are matched without case. These calls return -1 whether or not they
    // add something, so only the finished file shows what the chain holds.
    EXPECT_EQ(h.Run(ORUPDF_OPENACTION, "openaction=INIT"), -1);
    EXPECT_EQ(h.Run(ORUPDF_OPENACTION, "OpenAction=more"), -1);
    EXPECT_EQ(h.Run(ORUPDF_OPENACTION, "OpenAction=init"), -1);    // once in the chain, not twice
    EXPECT_EQ(h.Run(ORUPDF_OPENACTION, "PageOpen=init"), -1);      // another event: nothing
    ASSERT_EQ(h.Run(ORUPDF_ENDPAGE), 0);
    ASSERT_EQ(h.Run(ORUPDF_ENDDOC), 0);
    CheckedFile(ReadFileBytes(path), "form-actions-check.pdf");

    // The text is appended to a shell command without quotes, so it can also carry a pipe or a
    // redirection.
    const auto show = [&](const std::string& what) { return RunCommand("mutool show '" + path + "' " + what).Output; };
    // One open action: the zoom, then the two scripts in order, and the chain ends.
    EXPECT_EQ(show("Root/OpenAction/S"), "/GoTo\n");
    // The first printed line names the object, which proves that /Next refers to the script object
    // itself.
    EXPECT_EQ(show("Root/OpenAction/Next | head -1"), std::to_string(init) + " 0 obj\n");
    EXPECT_EQ(show("Root/OpenAction/Next/Next | head -1"), std::to_string(more) + " 0 obj\n");
    // The brackets of the script are escaped inside the PDF string, and the quotes stay as they
    // are.
    EXPECT_EQ(show("Root/OpenAction/Next/JS"), "(app.alert\\('\\(one\\)'\\);)\n");
    EXPECT_EQ(show("Root/OpenAction/Next/Next/Next 2>&1"), "null\n");
    // Scripts are not listed a second time as named scripts, which would run them twice.
    EXPECT_EQ(show("Root/Names 2>&1"), "null\n");
    const std::string json = RunCommand("qpdf --json --json-key=acroform '" + path + "'").Output;
    // qpdf marks a text value with "u:", so nothing after it means that the field has a value of
    // length zero instead of no value.
    EXPECT_NE(json.find("\"value\": \"u:\""), std::string::npos) << json;     // an empty text
    EXPECT_NE(json.find("\"value\": \"/Yes\""), std::string::npos) << json;
}

TEST(FormActions, ScriptWithoutZoomIsTheOpenActionItself)
{
    THandle h;
    const std::string path = TestTempPath("script-only.pdf");
    ASSERT_EQ(h.Run(ORUPDF_BEGINDOC, path.c_str()), 0);
    const int32_t number = h.Run(ORUPDF_JAVASCRIPT, "A=1;");
    // The script and its place in the open action are set before the first page; they need an open
    // document but no page.
    h.Run(ORUPDF_OPENACTION, "OPENACTION=A");
    ASSERT_EQ(h.Run(ORUPDF_STARTPAGE), 0);
    ASSERT_EQ(h.Run(ORUPDF_ENDPAGE), 0);
    ASSERT_EQ(h.Run(ORUPDF_ENDDOC), 0);
    CheckedFile(ReadFileBytes(path), "script-only-check.pdf");
    // Compares the digits of the number plus " 0": for object 12 that is the first four
    // characters, "12 0". The catalog then refers to the script directly, with no /GoTo in front
    // of it.
    EXPECT_EQ(RunCommand("mutool show '" + path + "' Root/OpenAction").Output.substr(0, 2 + std::to_string(number).size()),
              std::to_string(number) + " 0");
    EXPECT_EQ(RunCommand("mutool show '" + path + "' Root/OpenAction/S").Output, "/JavaScript\n");
}

TEST(FormActions, WithoutDocumentTheyFailAndWriteNothing)
{
    THandle h;
    TOruActionParams bookmark = Bookmark("A", 1);
    TOruActionParams field{};
    // The number in brackets belongs to the action and not to the cause: a field reports 4550 both
    // here and when only the page is missing.
    const struct { const char* name; int32_t code; void* params; const char* error; } kCases[] = {
        {"bookmark", ORUPDF_BOOKMARK, &bookmark, "Device is not open! (4543)"},
        {"field", ORUPDF_FORMFIELD, &field, "Device is not open! (4550)"},
        {"script", ORUPDF_JAVASCRIPT, const_cast<char*>("a=b"), "Device is not open! (4552)"},
        {"open action", ORUPDF_OPENACTION, const_cast<char*>("OPENACTION=A"), "Device is not open! (4553)"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(h.Run(c.code, c.params), ORUPDF_ACTION_ERROR);
        EXPECT_EQ(h.LastError(), c.error);
    }
    // The missing record is noticed before the missing document, so this call succeeds where the
    // same code with a record fails.
    EXPECT_EQ(h.Run(ORUPDF_FORMFIELD), 0);                          // no record: nothing to do
    ASSERT_EQ(h.Run(ORUPDF_BEGINDOC, ""), 0);
    // With a document open but no page started, the field gets past the first check and fails at
    // the second.
    EXPECT_EQ(h.Run(ORUPDF_FORMFIELD, &field), ORUPDF_ACTION_ERROR);
    EXPECT_EQ(h.LastError(), "No page active! (4550)");
}
