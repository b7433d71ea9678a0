// The C interface end to end: handles, actions, errors, properties and coordinates.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "api/OruT2PDFDLL.h"
#include "common/OruDebugOutput.h"
#include "platform/OruClock.h"
#include "platform/OruIds.h"
#include "support/OruEmfBuilder.h"
#include "support/OruHostMessages.h"
#include "support/OruTestFiles.h"

namespace
{
// The 64-bit layout the header documents.
static_assert(sizeof(void*) != 8 || offsetof(TOruActionParams, Kind) == 24, "layout");
// Each check passes at once where pointers are not 8 bytes wide, so only 64-bit builds pin these
// offsets. A field added or moved in the header fails here at compile time, before a host built
// against the old layout could read the wrong bytes.
static_assert(sizeof(void*) != 8 || offsetof(TOruActionParams, Extra) == 32, "layout");
static_assert(sizeof(void*) != 8 || offsetof(TOruActionParams, Name) == 40, "layout");
static_assert(sizeof(void*) != 8 || offsetof(TOruActionParams, Image.Length) == 48, "layout");
static_assert(sizeof(void*) != 8 || offsetof(TOruActionParams, Image.Height) == 60, "layout");
// Field.ToolTip starts at 48, the same offset as Image.Length above, so the two overlap and
// filling one overwrites the other.
static_assert(sizeof(void*) != 8 || offsetof(TOruActionParams, Field.ToolTip) == 48, "layout");
static_assert(sizeof(void*) != 8 || offsetof(TOruActionParams, Field.Value) == 56, "layout");
static_assert(sizeof(void*) != 8 || offsetof(TOruActionParams, Target) == 296, "layout");
static_assert(sizeof(void*) != 8 || offsetof(TOruActionParams, OutlineMode) == 552, "layout");
static_assert(sizeof(void*) != 8 || offsetof(TOruActionParams, TextFlags) == 560, "layout");
static_assert(sizeof(void*) != 8 || offsetof(TOruActionParams, TextPtr) == 568, "layout");
static_assert(sizeof(void*) != 8 || sizeof(TOruActionParams) == 576, "layout");
// The page record is checked whatever the pointer width: the last field starts at 32 and the size
// is 36, which leaves 4 bytes for it and its padding.
static_assert(sizeof(TOruPageRecord) == 36 && offsetof(TOruPageRecord, Thumbnails) == 32, "layout");
// This record is packed: the 8-byte gap from 263 to 271 starts at an odd offset, ExtraSize takes
// 271 to 275, and Charset is the last byte of 276. Losing the packing would move all of these.
static_assert(sizeof(void*) != 8 || offsetof(TOruDrawCommand, ExtraData) == 263, "layout");
static_assert(sizeof(void*) != 8 || offsetof(TOruDrawCommand, ExtraSize) == 271, "layout");
static_assert(sizeof(void*) != 8 || offsetof(TOruDrawCommand, Charset) == 275, "layout");
static_assert(sizeof(void*) != 8 || sizeof(TOruDrawCommand) == 276, "layout");
static_assert(sizeof(void*) != 8 || offsetof(TOruImportRecord, Content) == 48, "layout");
static_assert(sizeof(void*) != 8 || sizeof(TOruImportRecord) == 104, "layout");

// A handle that is always finalised.
struct THandle
{
    // Must stay declared before H. Members are initialised in order, and the initialiser of H
    // hands the address of Messages to the engine. It is also destroyed after the destructor body,
    // so a message sent during finalising still has somewhere to go.
    TMessages Messages;
    TOruEngineHandle* H = ORUPDF_Initialize(0, 0, 0, 2, &TMessages::Callback, &Messages);
    ~THandle() { ORUPDF_Finalize(H); }
    // Needs a live handle, because the result of the lookup is dereferenced without a test. It
    // gives tests the engine's internal state beside the C interface.
    TOruEngineHandle& Engine() { return *OruFindEngine(H); }
    TOruPDFDeviceEX& Device() { return *Engine().Device; }
    // Reads the message through the exported function. A text that does not fit 256 bytes with its
    // terminator arrives cut, which matters for tests that compare messages with long paths in
    // them.
    std::string LastError()
    {
        char buffer[256];
        ORUPDF_GetLastError(H, buffer, sizeof buffer);
        return buffer;
    }
    // Asks for the size with a null buffer first, then copies exactly that many bytes. The string
    // is built with its size, so zero bytes inside the PDF survive. With no output the size is 0
    // and the result is empty.
    std::string Output()
    {
        const int32_t size = ORUPDF_Action(H, ORUPDF_COPYOUTPUT, 0, nullptr);
        std::string bytes(static_cast<size_t>(size), '\0');
        ORUPDF_Action(H, ORUPDF_COPYOUTPUT, size, bytes.data());
        return bytes;
    }
    // Fills a zeroed record, so fields not named here stay 0, and uses one resolution for both
    // axes. It only describes the page; ORUPDF_STARTPAGE opens it.
    void InitializePage(int32_t width, int32_t height, int32_t res, int32_t flags, int32_t xOrigin = 0)
    {
        TOruPageRecord page{};
        page.PageWidth = width;
        page.PageHeight = height;
        page.XRes = res;
        page.YRes = res;
        page.Flags = flags;
        page.XOrigin = xOrigin;
        // A failed ASSERT leaves only this helper, not the calling test, which carries on with the
        // page settings it had before.
        ASSERT_EQ(ORUPDF_InitializePage(H, 0, &page), 1);
    }
};
}

TEST(Api, HandlesAndNeutralResults)
{
    // Version 3 is refused with a null handle, while 0, 1 and 2 below are accepted, whatever the
    // first three arguments are.
    EXPECT_EQ(ORUPDF_Initialize(0, 0, 0, 3, nullptr, nullptr), nullptr);
    for (const int32_t version : {0, 1, 2})
    {
        TOruEngineHandle* h = ORUPDF_Initialize(7, 8, 9, version, nullptr, nullptr);
        EXPECT_NE(h, nullptr);
        ORUPDF_Finalize(h);
    }
    EXPECT_EQ(ORUPDF_ProcessPDF(nullptr, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(ORUPDF_SaveCanvasPNG(0, "x.png"), 0);
    EXPECT_EQ(ORUPDF_GetCanvasPixels(0, nullptr, 0), 0);
    EXPECT_EQ(ORUPDF_DeleteCanvas(0), 0);

    // Handles that name no live engine get the neutral result of every export, and
    // finalising them again does nothing.
    TOruEngineHandle* finalised = ORUPDF_Initialize(0, 0, 0, 2, nullptr, nullptr);
    // Opens a document so that the handle is finalised with work in progress, not just fresh.
    ASSERT_EQ(ORUPDF_Action(finalised, ORUPDF_BEGINDOC, 0, const_cast<char*>("")), 0);
    ORUPDF_Finalize(finalised);
    // The smallest metafile, a header and an end record, is enough to get a live number of another
    // kind for the table below.
    const std::string emf = TOruEmfBuilder().Header({0, 0, 10, 10}).Eof().Bytes();
    const uint32_t metafile =
        ORUPDF_SetEnhMetaFileBits(static_cast<uint32_t>(emf.size()), reinterpret_cast<const uint8_t*>(emf.data()));
    // Gives an address that is valid and not null but belongs to no engine, so the lookup has to
    // compare handles and must not read through them.
    int notAnEngine = 0;
    const struct
    {
        const char* name;
        TOruEngineHandle* handle;
    } kStale[] = {
        {"null", nullptr},
        {"finalised", finalised},
        {"a metafile handle", reinterpret_cast<TOruEngineHandle*>(static_cast<uintptr_t>(metafile))},
        {"an address", reinterpret_cast<TOruEngineHandle*>(&notAnEngine)},
    };
    // The neutral result depends on the export: actions give -1, property setters and page setup
    // give 0, and the coordinate functions hand back their input unchanged.
    for (const auto& c : kStale)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ORUPDF_Action(c.handle, ORUPDF_VERSION, 0, nullptr), -1);
        EXPECT_EQ(ORUPDF_Action(c.handle, ORUPDF_ENDDOC, 0, nullptr), -1);
        EXPECT_EQ(ORUPDF_SetSProp(c.handle, 1, "x"), 0);
        EXPECT_EQ(ORUPDF_SetIProp(c.handle, 1, 1), 0);
        TOruPageRecord page{};
        EXPECT_EQ(ORUPDF_InitializePage(c.handle, 0, &page), 0);
        EXPECT_EQ(ORUPDF_XPOS(c.handle, 1234), 1234);
        EXPECT_EQ(ORUPDF_YPOS(c.handle, -77), -77);
        EXPECT_EQ(_ORUPDF_ORUTEXEC(c.handle, nullptr, nullptr, nullptr, 0, 0), 0);
        char buffer[8] = "x";
        EXPECT_EQ(ORUPDF_GetLastError(c.handle, buffer, sizeof buffer), 0);
        ORUPDF_Finalize(c.handle);
    }
    EXPECT_EQ(ORUPDF_DeleteEnhMetaFile(metafile), 1);   // finalising its number as an engine left it alone

    THandle h;
    // Unknown action codes give -1 on a live handle too. 4532 lies just below the code of begin
    // document, which the error texts further down show as 4533.
    EXPECT_EQ(ORUPDF_Action(h.H, 4532, 0, nullptr), -1);
    EXPECT_EQ(ORUPDF_Action(h.H, 4556, 0, nullptr), -1);
    EXPECT_EQ(ORUPDF_Action(h.H, ORUPDF_VERSION, 0, nullptr), 275);
    EXPECT_EQ(ORUPDF_Action(h.H, ORUPDF_METAFILEERROR, 0, nullptr), 0);
    // Sets the flag directly in the device, so the test needs no broken metafile to see the action
    // report it.
    h.Device().FMetafileError = true;
    EXPECT_EQ(ORUPDF_Action(h.H, ORUPDF_METAFILEERROR, 0, nullptr), 1);
    EXPECT_EQ(ORUPDF_Action(h.H, ORUPDF_COPYOUTPUT, 0, nullptr), 0);     // no output yet
    // None of the calls above, the unknown codes included, may reach the message callback.
    EXPECT_TRUE(h.Messages.Items.empty());
}

TEST(Api, MemoryDocumentEndToEnd)
{
    THandle h;
    // The properties are set before the document begins and must still turn up in the finished
    // file. Number 16 takes key=value text, and its key becomes an entry of its own in the
    // information dictionary.
    ASSERT_EQ(ORUPDF_SetSProp(h.H, 1, "Ada Lovelace"), 1);
    ASSERT_EQ(ORUPDF_SetSProp(h.H, 5, "Engine notes"), 1);
    ASSERT_EQ(ORUPDF_SetSProp(h.H, 16, "Department=Research"), 1);
    ASSERT_EQ(ORUPDF_SetIProp(h.H, 2, 3), 1);
    ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_BEGINDOC, 0, const_cast<char*>("")), 0);
    h.InitializePage(1700, 2200, 200, 0);             // 612 x 792 points
    ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_STARTPAGE, 0, nullptr), 0);
    ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_ENDPAGE, 0, nullptr), 0);
    // Page settings hold for the next start page, so they are set again between pages. The three
    // pages differ only in their flags.
    h.InitializePage(1700, 2200, 200, 3);             // flags 3: 270
    ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_STARTPAGE, 0, nullptr), 0);
    ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_ENDPAGE, 0, nullptr), 0);
    h.InitializePage(1700, 2200, 200, 180);
    ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_STARTPAGE, 0, nullptr), 0);
    ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_ENDDOC, 0, nullptr), 0);      // ends the open page
    const std::string bytes = h.Output();
    EXPECT_EQ(bytes.substr(0, 8), "%PDF-1.4");
    const std::string path = CheckedFile(bytes, "api-memory.pdf");
    // The page range makes pdfinfo print a size and a rotation line for each page; without it
    // there would be no "Page    2" lines to look for.
    const std::string info = RunCommand("pdfinfo -f 1 -l 3 '" + path + "'").Output;
    EXPECT_NE(info.find("Author:          Ada Lovelace"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           Engine notes"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    1 size:  612 x 792 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    2 rot:   270"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    3 rot:   180"), std::string::npos) << info;
    EXPECT_NE(bytes.find("/Department(Research)"), std::string::npos);

    // Save the memory output, then close it.
    const std::string saved = TestTempPath("api-saved.pdf");
    // Saving has to come before closing, as the closed output has no bytes left. The saved file
    // must match the copied bytes exactly.
    EXPECT_EQ(ORUPDF_Action(h.H, ORUPDF_SAVEOUTPUT, 0, const_cast<char*>(saved.c_str())), 0);
    EXPECT_EQ(ReadFileBytes(saved), bytes);
    EXPECT_EQ(ORUPDF_Action(h.H, ORUPDF_CLOSEOUTPUT, 0, nullptr), 0);
    EXPECT_EQ(ORUPDF_Action(h.H, ORUPDF_COPYOUTPUT, 0, nullptr), 0);
}

TEST(Api, FileDocumentAndCopyOutputLimit)
{
    THandle h;
    const std::string path = TestTempPath("api-file.pdf");
    ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_BEGINDOC, 0, path.c_str()), 0);     // a const text, as C++ hosts have it
    ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_STARTPAGE, 0, nullptr), 0);
    ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_ENDPAGE, 0, nullptr), 0);
    // The output can be copied while the file document is still open.
    const int32_t size = ORUPDF_Action(h.H, ORUPDF_COPYOUTPUT, 0, nullptr);
    // Makes sure the output is longer than the 64 bytes behind the copy position, so a copy that
    // ignored its limit would certainly overwrite the last guard bytes.
    ASSERT_GT(size, 64);
    // Three blocks of 32 bytes: guard, target, guard. The copy goes to bytes 32 to 63, and the '#'
    // on both sides shows any write outside them.
    std::vector<char> buffer(96, '#');
    // The result is the full output size, not the 32 bytes copied, so a host can tell that its
    // buffer was too small.
    EXPECT_EQ(ORUPDF_Action(h.H, ORUPDF_COPYOUTPUT, 32, buffer.data() + 32), size);
    EXPECT_EQ(std::string(buffer.begin() + 32, buffer.begin() + 40), "%PDF-1.4");
    EXPECT_EQ(std::string(buffer.begin() + 64, buffer.end()), std::string(32, '#'));
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 32), std::string(32, '#'));
    // The const buffer selects the overload for read-only data, which must not write even though a
    // length of 16 is passed.
    const char constant[16] = "left alone";
    EXPECT_EQ(ORUPDF_Action(h.H, ORUPDF_COPYOUTPUT, 16, constant), size) << "a const buffer only asks the size";
    EXPECT_STREQ(constant, "left alone");
    ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_ENDDOC, 0, nullptr), 0);
    CheckedFile(ReadFileBytes(path), "api-file-copy.pdf");
    // A null name keeps the previous one.
    ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_BEGINDOC, 0, nullptr), 0);
    ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_ENDDOC, 0, nullptr), 0);
    // The device still holds the path of the first document, which shows that the null name was
    // not stored over it.
    EXPECT_EQ(h.Device().FOpenedFileName, path);      // the same file was written again
    std::string report;
    EXPECT_TRUE(QpdfCheckPasses(path, &report)) << report;
}

TEST(Api, ErrorsCarryTheActionCode)
{
    THandle h;
    // The directory does not exist, so creating the file has to fail.
    const std::string bad = TestTempPath("missing") + "/dir/out.pdf";
    EXPECT_EQ(ORUPDF_Action(h.H, ORUPDF_BEGINDOC, 0, const_cast<char*>(bad.c_str())), ORUPDF_ACTION_ERROR);
    // The stored error ends with the code of the failed action, here 4533, while the callback gets
    // its own wording without a code, under kind 3.
    EXPECT_EQ(h.LastError(), "Cannot create file " + bad + " (4533)");
    ASSERT_EQ(h.Messages.Items.size(), 1u);
    EXPECT_EQ(h.Messages.Items[0], std::make_pair(3, "Cannot open file " + bad));

    // The message is cut to the buffer, always terminated, and its length returned.
    char small[8];
    // The result is the length of the whole message, not of the part copied. Eight bytes hold
    // seven characters and the terminator, hence "Cannot " with its space. Reading the error does
    // not clear it, so it can be fetched again.
    EXPECT_EQ(ORUPDF_GetLastError(h.H, small, sizeof small), static_cast<int32_t>(h.LastError().size()));
    EXPECT_STREQ(small, "Cannot ");
    // A null buffer of size 0 only asks for the length.
    EXPECT_EQ(ORUPDF_GetLastError(h.H, nullptr, 0), static_cast<int32_t>(h.LastError().size()));

    // A successful action clears it.
    EXPECT_EQ(ORUPDF_Action(h.H, ORUPDF_VERSION, 0, nullptr), 275);
    EXPECT_EQ(h.LastError(), "");

    // The number in brackets names the action, not the cause: both start page failures carry 4535
    // and differ only in their text.
    const struct { const char* name; int32_t code; bool readOnly; const char* message; } kCases[] = {
        {"start page in read-only mode", ORUPDF_STARTPAGE, true, "PDF Engine in read-only mode! (4535)"},
        {"start page without a document", ORUPDF_STARTPAGE, false, "Device is not open! (4535)"},
        {"end document without a document", ORUPDF_ENDDOC, false, "Device not open (4534)"},
        {"image without a source", ORUPDF_EXBITMAP, false, "Wrong Arguments for ORUPDF_EXBITMAP (4549)"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // A fresh handle for each case keeps an error or an open document of one row from
        // affecting the next.
        THandle k;
        TOruActionParams params{};
        if (c.readOnly)
        {
            // Integer property 9 switches on read-only mode. Begin document still succeeds in it;
            // the refusal comes at start page.
            ORUPDF_SetIProp(k.H, 9, 1);
            ASSERT_EQ(ORUPDF_Action(k.H, ORUPDF_BEGINDOC, 0, const_cast<char*>("")), 0);
        }
        // The parameters are all zero, so the image case has neither bitmap data nor any other
        // source to draw from.
        EXPECT_EQ(ORUPDF_Action(k.H, c.code, 0, &params), ORUPDF_ACTION_ERROR);
        EXPECT_EQ(k.LastError(), c.message);
    }

    // Page actions in the wrong state report messages; a second start page fails.
    THandle p;
    ASSERT_EQ(ORUPDF_Action(p.H, ORUPDF_BEGINDOC, 0, const_cast<char*>("")), 0);
    // Ending a page that was never started still returns 0 and leaves only a message. The second
    // start page below is treated more strictly and returns an error.
    EXPECT_EQ(ORUPDF_Action(p.H, ORUPDF_ENDPAGE, 0, nullptr), 0);
    ASSERT_EQ(ORUPDF_Action(p.H, ORUPDF_STARTPAGE, 0, nullptr), 0);
    EXPECT_EQ(ORUPDF_Action(p.H, ORUPDF_STARTPAGE, 0, nullptr), ORUPDF_ACTION_ERROR);
    EXPECT_EQ(p.LastError(), "Last Page has not been closed! (4535)");
    ASSERT_EQ(p.Messages.Items.size(), 2u);
    EXPECT_EQ(p.Messages.Items[0].first, 7);
    EXPECT_EQ(p.Messages.Items[1].first, 8);
    // The refused start page did not harm the page already open: the document can still be ended,
    // and its file is checked.
    ASSERT_EQ(ORUPDF_Action(p.H, ORUPDF_ENDDOC, 0, nullptr), 0);
    CheckedFile(p.Output(), "api-states.pdf");
}

TEST(Api, FinalizeWithAnOpenDocumentWritesNoTrailer)
{
    const std::string path = TestTempPath("api-open.pdf");
    TOruEngineHandle* h = ORUPDF_Initialize(0, 0, 0, 2, nullptr, nullptr);
    ASSERT_EQ(ORUPDF_Action(h, ORUPDF_BEGINDOC, 0, const_cast<char*>(path.c_str())), 0);
    ASSERT_EQ(ORUPDF_Action(h, ORUPDF_STARTPAGE, 0, nullptr), 0);
    // Called on the device itself, because start page alone does not show that a stream has been
    // begun.
    OruFindEngine(h)->Device->CheckOutput();           // a content stream in progress
    ORUPDF_Finalize(h);
    const std::string bytes = ReadFileBytes(path);
    // The bytes written before finalising are on disk, but the file is not completed as
    // ORUPDF_ENDDOC would do it.
    EXPECT_EQ(bytes.substr(0, 8), "%PDF-1.4");
    EXPECT_EQ(bytes.find("trailer"), std::string::npos);
}

TEST(Api, DocumentAndNavigationActions)
{
    THandle h;
    ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_BEGINDOC, 0, const_cast<char*>("")), 0);
    // Font substitution: -1, and the names filed without regard to case.
    EXPECT_EQ(ORUPDF_Action(h.H, ORUPDF_FONTSUBST, 101, const_cast<char*>("Times=Liberation Serif")), -1);
    EXPECT_EQ(ORUPDF_Action(h.H, ORUPDF_FONTSUBST, 101, const_cast<char*>("arial=Liberation Sans")), -1);
    // Text without '=' gets the same -1 as a valid pair but is not filed, which the count of two
    // below confirms.
    EXPECT_EQ(ORUPDF_Action(h.H, ORUPDF_FONTSUBST, 101, const_cast<char*>("no separator")), -1);
    // Only sub-code 101 adds a pair; 102 returns 0 and leaves the list as it was.
    EXPECT_EQ(ORUPDF_Action(h.H, ORUPDF_FONTSUBST, 102, const_cast<char*>("A=B")), 0);
    const auto& names = h.Device().FSubstitutedNames;
    ASSERT_EQ(names.size(), 2u);
    // The names are kept sorted, each with the index of its substitute in FSubstituteNames.
    // "Times" was filed first and has index 0, "arial" second with index 1. Plain byte order would
    // put the capital T first; ignoring case puts "arial" first.
    EXPECT_EQ(names[0], std::make_pair(std::string("arial"), 1));
    EXPECT_EQ(names[1], std::make_pair(std::string("Times"), 0));
    EXPECT_EQ(h.Device().FSubstituteNames[1], "Liberation Sans");

    TOruActionParams params{};
    // OutlineMode is read and written by the bookmark action: 4 goes in and 6 comes back in the
    // same record, so a host must expect its parameters to change.
    params.OutlineMode = 4;
    ORUPDF_Action(h.H, ORUPDF_BOOKMARK, 0, &params);
    EXPECT_EQ(params.OutlineMode, 6);
    EXPECT_EQ(ORUPDF_Action(h.H, ORUPDF_JAVASCRIPT, 0, const_cast<char*>("no script")), -1);
    EXPECT_EQ(ORUPDF_Action(h.H, ORUPDF_OPENACTION, 0, const_cast<char*>("OpenAction=x")), -1);
    EXPECT_EQ(ORUPDF_Action(h.H, ORUPDF_RESET, 0, nullptr), 0);
    EXPECT_EQ(ORUPDF_Action(h.H, ORUPDF_METAFILE, 0, nullptr), 0);
    ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_ENDDOC, 0, nullptr), 0);
}

TEST(Api, StringProperties)
{
    THandle h;
    // These numbers have no string property behind them. The setter answers 0, where a known
    // property gives 1.
    for (const int32_t id : {0, 8, 17, -1, 1000})
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(ORUPDF_SetSProp(h.H, id, "x"), 0);
    }
    const TOruDeviceInfoBlock& info = h.Device().FInfoBlock;
    // Pairs each number with the address of the device field it must change, so one loop covers
    // them all and a number wired to the wrong field shows up.
    const struct { int32_t id; const std::string* field; } kInfo[] = {
        {1, &info.Author}, {2, &info.Date}, {3, &info.ModDate}, {4, &info.Producer}, {5, &info.Title},
        {6, &info.Subject}, {7, &info.Keywords}, {16, &info.OtherInfoTexts}, {10, &h.Device().FSettings.OwnerPassword},
        {11, &h.Device().FSettings.UserPassword}, {12, &h.Device().FSettings.MergeFile}, {14, &h.Device().FSettings.ReservedTextA},
        {15, &h.Device().FSettings.ReservedTextB},
    };
    for (const auto& c : kInfo)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ORUPDF_SetSProp(h.H, c.id, "value"), 1);
        EXPECT_EQ(*c.field, "value");
        // Null is a valid value: the call still returns 1 and empties the field.
        EXPECT_EQ(ORUPDF_SetSProp(h.H, c.id, nullptr), 1);
        EXPECT_EQ(*c.field, "");
    }

    using TList = std::vector<std::string>;
    // Outside quotes, commas and spaces both separate names, but only commas produce empty ones:
    // "a,,b" has an empty middle and "a," an empty end, while spaces alone give no names. Inside
    // quotes both are ordinary text, a doubled quote stands for one, and a missing closing quote
    // ends with the text. In "\"ab\"cd" the closing quote ends the first name, so "cd" becomes a
    // second.
    const struct { const char* in; TList out; } kLists[] = {
        {"Arial,Courier New", {"Arial", "Courier", "New"}},
        {"\"Courier New\", Arial ,Symbol", {"Courier New", "Arial", "Symbol"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {",", {"", ""}},
        {"  ", {}},
        {"", {}},
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"\"open ended", {"open ended"}},
        {"\"ab\"cd", {"ab", "cd"}},
    };
    for (const auto& c : kLists)
    {
        SCOPED_TRACE(c.in);
        // Properties 9 and 13 take the same list syntax, and each call replaces the previous list;
        // otherwise names from earlier rows would still be there.
        EXPECT_EQ(ORUPDF_SetSProp(h.H, 9, c.in), 1);
        EXPECT_EQ(h.Device().FSettings.NeverEmbedFonts, c.out);
        EXPECT_EQ(ORUPDF_SetSProp(h.H, 13, c.in), 1);
        EXPECT_EQ(h.Device().FSettings.EmbedOnlyFonts, c.out);
    }
}

TEST(Api, IntegerProperties)
{
    THandle h;
    TOruPDFDeviceEX& d = h.Device();
    // Gaps inside the numbering, such as 16 to 20 and 23, are refused just like numbers outside
    // it.
    for (const int32_t id : {0, 16, 17, 18, 19, 20, 23, -5, 28, 99})
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(ORUPDF_SetIProp(h.H, id, 1), 0);
    }
    // Expects the setter to accept the property and prints the number if it does not. It must not
    // be used for the refused numbers above.
    const auto set = [&](int32_t id, int32_t value) { EXPECT_EQ(ORUPDF_SetIProp(h.H, id, value), 1) << id; };
    set(2, 258);
    EXPECT_EQ(d.FSettings.Compression, 2);                     // low byte only
    set(5, 0);
    // Property 5 acts on the same field as property 2, but as a switch: 0 leaves the level at 2,
    // and 7 sets it to 3, not to 7.
    EXPECT_EQ(d.FSettings.Compression, 2);
    set(5, 7);
    EXPECT_EQ(d.FSettings.Compression, 3);
    set(13, 1);
    // Property 13 is another way to the compression field: 1 replaces the 3 set just before.
    EXPECT_EQ(d.FSettings.Compression, 1);
    set(1, 0x101);
    EXPECT_EQ(d.FSettings.AsciiArmour, 1);
    set(3, 2);
    set(4, 4);
    set(7, 0x123);
    set(14, 3);
    set(15, 1);
    set(27, 0x201);
    EXPECT_EQ(d.FSettings.PageMode, 2);
    EXPECT_EQ(d.FSettings.FontEmbedding, 4);
    // Only the low byte is kept here too: 0x123 becomes 0x23, and for AutoLinks below 0x201
    // becomes 1.
    EXPECT_EQ(d.FSettings.SecurityFlags, 0x23);
    EXPECT_EQ(d.FSettings.OpenAction, 3);
    EXPECT_EQ(d.FSettings.KeyLength, 1);
    EXPECT_EQ(d.FSettings.AutoLinks, 1);
    set(8, 0x10005);
    set(9, 0x10000);
    set(10, 1440);
    set(24, 0x100);
    EXPECT_EQ(d.FSettings.MergeMode, 0x10005);                 // whole values
    EXPECT_EQ(d.FSettings.ReadOnly, 0x10000);
    // The host unit lives in the engine, not in the device settings.
    EXPECT_EQ(h.Engine().HostUnit, 1440);
    // Stored whole: cut to a byte, 0x100 would be 0 and look like the default.
    EXPECT_EQ(d.FBookmarkCharset, 0x100);
    set(26, 0x12345);
    // The draw options keep 16 bits, so 0x12345 loses its top digit.
    EXPECT_EQ(d.FSettings.DrawOptions, 0x2345);
    set(22, 150);
    // The host gives a percentage and the device keeps a factor, 150 / 100 = 1.5.
    EXPECT_FLOAT_EQ(d.FTextHorzScale, 1.5f);
    set(6, 2);
    set(21, -1);
    set(25, 9);
    // Any value but 0 switches these on, shown with 2, -1 and 9.
    EXPECT_TRUE(d.FSettings.NoJpegPassThrough);
    EXPECT_TRUE(d.FSettings.ReportFontEmbedding);
    EXPECT_TRUE(d.FSettings.Thumbnails);

    // JPEG: quality 25 after creation; values above 5 keep it, negative ones set it.
    EXPECT_FALSE(d.FSettings.JpegCompression);
    EXPECT_EQ(d.FSettings.JpegQuality, 25);
    // The rows run in order on one handle, so some results depend on the row before. 9 keeps the
    // initial 25, -60 sets 60, and 1, 4 and 5 pick the fixed steps 10, 75 and 100. 0 switches JPEG
    // off but leaves the 10 of the previous row.
    const struct { int32_t value; bool on; int32_t quality; } kJpeg[] = {
        {9, true, 25}, {-60, true, 60}, {4, true, 75}, {1, true, 10}, {0, false, 10}, {5, true, 100},
    };
    for (const auto& c : kJpeg)
    {
        SCOPED_TRACE(c.value);
        set(12, c.value);
        EXPECT_EQ(d.FSettings.JpegCompression, c.on);
        EXPECT_EQ(d.FSettings.JpegQuality, c.quality);
    }

    // Begin document resets the bookmark character set; the drawing reset the text scaling.
    ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_BEGINDOC, 0, const_cast<char*>("")), 0);
    EXPECT_EQ(d.FBookmarkCharset, 0);
    // The factor ends at 0, not at 1.
    EXPECT_FLOAT_EQ(d.FTextHorzScale, 0.0f);
}

TEST(Api, PageGeometryAndCoordinates)
{
    THandle h;
    h.InitializePage(5100, 6600, 600, 0, 300);
    // The origin is taken off before scaling to points: (900 - 300) * 72 / 600 = 72, and the
    // origin itself, 300, maps to 0.
    EXPECT_EQ(ORUPDF_XPOS(h.H, 900), 72);
    EXPECT_EQ(ORUPDF_XPOS(h.H, 300), 0);
    // No vertical origin is set, so only the scale applies: 25 * 72 / 600 = 3.
    EXPECT_EQ(ORUPDF_YPOS(h.H, 25), 3);               // 3.0
    EXPECT_EQ(ORUPDF_YPOS(h.H, 1225), 147);           // 147.0
    EXPECT_EQ(h.Device().FXRes, 600);
    EXPECT_FLOAT_EQ(h.Engine().FontScale, 600.0f / 72.0f);

    // Halves go to the even neighbour: 144 dpi gives half points.
    h.InitializePage(0, 0, 144, 0);
    // Inputs 1 and 5 tell this rule from rounding halves away from zero, which would give 1 and 3.
    // Input 3 tells it from truncation, which would give 1. The new page also replaced the earlier
    // origin of 300, or these results would be far below zero.
    EXPECT_EQ(ORUPDF_XPOS(h.H, 1), 0);                // 0.5
    EXPECT_EQ(ORUPDF_XPOS(h.H, 3), 2);                // 1.5
    EXPECT_EQ(ORUPDF_YPOS(h.H, 5), 2);                // 2.5
    EXPECT_EQ(ORUPDF_YPOS(h.H, -3), -2);              // -1.5

    h.InitializePage(0, 0, 72, 0);
    EXPECT_EQ(ORUPDF_YPOS(h.H, 12345), 12345);
    // At 72 dpi no font scaling is needed, and the engine stores 0 for that instead of a factor of
    // 1.
    EXPECT_EQ(h.Engine().FontScale, 0.0f);

    // Built by hand because the helper has no argument for thumbnails. Each page setup overwrites
    // the setting, so 0 switches it off again.
    TOruPageRecord page{};
    page.XRes = 72;
    page.YRes = 72;
    page.Thumbnails = 1;
    ORUPDF_InitializePage(h.H, 0, &page);
    EXPECT_TRUE(h.Device().FSettings.Thumbnails);
    page.Thumbnails = 0;
    ORUPDF_InitializePage(h.H, 0, &page);
    EXPECT_FALSE(h.Device().FSettings.Thumbnails);
}

TEST(Api, DebugOutputIsSilentUntilInstalled)
{
    OruDebugOutput("nobody listens");
    std::vector<std::string> seen;
    // The lambda captures nothing, so it converts to a plain function pointer; the vector reaches
    // it through the user pointer.
    ORUPDF_SetDebugOutput([](void* self, const char* text) { static_cast<std::vector<std::string>*>(self)->push_back(text); },
                          &seen);
    OruDebugOutput("Metafile error 12");
    // Must be removed before the test ends: the callback is not tied to a handle and would keep a
    // pointer to the local vector.
    ORUPDF_SetDebugOutput(nullptr, nullptr);
    OruDebugOutput("after removal");
    EXPECT_EQ(seen, std::vector<std::string>{"Metafile error 12"});
}

TEST(Api, LinuxClockAndDocumentIds)
{
    TOruPlatform& platform = OruLinuxPlatform();
    const TOruDateTime now = platform.Clock.Now();
    EXPECT_GE(now.Year, 2024);
    EXPECT_TRUE(now.Month >= 1 && now.Month <= 12);
    EXPECT_TRUE(now.Day >= 1 && now.Day <= 31);
    EXPECT_TRUE(now.Millisecond >= 0 && now.Millisecond < 1000);
    // Identifiers come from the system's random source: two in a row differ.
    EXPECT_NE(platform.Ids.NewDocumentId(), platform.Ids.NewDocumentId());

    // Two documents of one handle carry different identifiers, each written twice.
    THandle h;
    std::string ids[2];
    // Both documents use one handle, so the identifier has to be made anew at each begin document
    // and not once per engine.
    for (std::string& id : ids)
    {
        ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_BEGINDOC, 0, const_cast<char*>("")), 0);
        ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_ENDDOC, 0, nullptr), 0);
        const std::string bytes = h.Output();
        const size_t at = bytes.find("/ID[<");
        // Stops here if the entry is missing, since taking a substring from npos would throw.
        ASSERT_NE(at, std::string::npos);
        // "/ID[<" is 5 characters long, so the first identifier covers offsets 5 to 36 as 32
        // digits, "><" sits at 37 and the second copy starts at 39.
        id = bytes.substr(at + 5, 32);
        EXPECT_EQ(bytes.substr(at + 37, 2), "><");
        EXPECT_EQ(bytes.substr(at + 39, 32), id);
    }
    EXPECT_NE(ids[0], ids[1]);
}

TEST(Api, OutputsReadersWouldRefuseAreMendedOrRefused)
{
    {
        SCOPED_TRACE("a document without pages gets one empty page");
        THandle h;
        ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_BEGINDOC, 0, const_cast<char*>("")), 0);
        ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_ENDDOC, 0, nullptr), 0);
        const std::string path = CheckedFile(h.Output(), "api-no-page.pdf");
        EXPECT_NE(RunCommand("pdfinfo '" + path + "'").Output.find("Pages:           1"), std::string::npos);
        ASSERT_EQ(h.Messages.Items.size(), 1u);
        // The added page is reported to the host as message kind 11 while the action itself still
        // succeeds.
        EXPECT_EQ(h.Messages.Items[0].first, 11);
    }
    const struct
    {
        // Small flag values and the degree value 180 are both accepted: 2, 6 and 180 all turn the
        // page by 180, while 4 alone adds no entry.
        int32_t flags;
        const char* rotate;             // the page's /Rotate entry, empty for none
    } kRotations[] = {{2, "/Rotate 180"}, {4, ""}, {6, "/Rotate 180"}, {180, "/Rotate 180"}, {3, "/Rotate 270"}};
    for (const auto& c : kRotations)
    {
        SCOPED_TRACE("orientation flags " + std::to_string(c.flags));
        THandle h;
        // Here the page is described before the document begins, so begin document must not reset
        // the page settings.
        h.InitializePage(612, 792, 72, c.flags);
        ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_BEGINDOC, 0, const_cast<char*>("")), 0);
        ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_STARTPAGE, 0, nullptr), 0);
        ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_ENDDOC, 0, nullptr), 0);
        const std::string bytes = h.Output();
        CheckedFile(bytes, "api-rotate.pdf");
        const size_t at = bytes.find("/Rotate");
        EXPECT_EQ(at == std::string::npos ? std::string() : bytes.substr(at, std::strlen(c.rotate)), c.rotate);
    }
    const struct
    {
        const char* name;
        // The first size would be 2147483647 * 72 points, about 1.5e11, far outside 32 bits, so
        // the scaled value has to be checked and not only the sign.
        int32_t size, res;
        const char* error;
    } kSizes[] = {
        {"INT32_MAX units at 1 dpi", INT32_MAX, 1, "Invalid page size (4535)"},
        {"a negative size", -600, 72, "Invalid page size (4535)"},
        {"a negative resolution", 600, -72, "Invalid page resolution (4535)"},
    };
    for (const auto& c : kSizes)
    {
        SCOPED_TRACE(c.name);
        THandle h;
        // The setup call accepts these values and returns 1; they are refused only when the page
        // is started.
        h.InitializePage(c.size, c.size, c.res, 0);
        ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_BEGINDOC, 0, const_cast<char*>("")), 0);
        EXPECT_EQ(ORUPDF_Action(h.H, ORUPDF_STARTPAGE, 0, nullptr), ORUPDF_ACTION_ERROR);
        EXPECT_EQ(h.LastError(), c.error);
        // The refused page leaves the document usable: it can be ended and must still give a file
        // that passes the check.
        ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_ENDDOC, 0, nullptr), 0);
        const std::string bytes = h.Output();
        CheckedFile(bytes, "api-bad-size.pdf");
        EXPECT_EQ(bytes.find("MediaBox [0 0 -"), std::string::npos);
    }
}

TEST(Api, FurtherInformationEntriesReplaceTheFixedOnes)
{
    THandle h;
    ORUPDF_SetSProp(h.H, 5, "Fixed title");
    // Entries are separated by line breaks. The title here beats the one set through property 5,
    // and of two entries with the same key the last wins, so Department ends as Sales.
    ORUPDF_SetSProp(h.H, 16, "Title=From the list\nDepartment=Research\nDepartment=Sales");
    ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_BEGINDOC, 0, const_cast<char*>("")), 0);
    ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_ENDDOC, 0, nullptr), 0);
    const std::string bytes = h.Output();
    const std::string path = CheckedFile(bytes, "api-info-keys.pdf");
    const std::string info = RunCommand("pdfinfo '" + path + "'").Output;
    EXPECT_NE(info.find("Title:           From the list"), std::string::npos) << info;
    // Counts in the raw bytes, because pdfinfo shows one value per key and would hide a duplicate
    // entry.
    const auto count = [&](const std::string& key) {
        size_t n = 0;
        for (size_t at = bytes.find(key); at != std::string::npos; at = bytes.find(key, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("/Title("), 1u);
    EXPECT_EQ(count("/Department("), 1u);
    EXPECT_NE(bytes.find("/Department(Sales)"), std::string::npos);
}

TEST(Api, ImagesTooWideForJpegAreCompressedWithFlate)
{
    // The two widths lie on either side of the limit: 65500 is the last that is stored as JPEG,
    // and one column more must fall back.
    for (const int32_t width : {65500, 65501})
    {
        SCOPED_TRACE(width);
        THandle h;
        ORUPDF_SetIProp(h.H, 12, 3);                        // JPEG for true-colour images
        ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_BEGINDOC, 0, const_cast<char*>("")), 0);
        ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_STARTPAGE, 0, nullptr), 0);
        std::string info(40, '\0');
        // Writes the value lowest byte first, as the bitmap header needs it, whatever the byte
        // order of the machine.
        const auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                info[at + i] = static_cast<char>(v >> (8 * i));
        };
        // A 40-byte Windows bitmap header: its own size, the width, a height of one row, then
        // planes and bits sharing one 32-bit word. The rest stays 0, which means uncompressed.
        put32(0, 40);
        put32(4, static_cast<uint32_t>(width));
        put32(8, 1);
        put32(12, 1 | (24 << 16));                          // planes, bits
        // Bitmap rows are padded to a multiple of 4 bytes. 65500 * 3 = 196500 already is one, but
        // 65501 * 3 = 196503 needs one byte more; the 4 extra bytes cover this.
        const std::string bits(static_cast<size_t>(width) * 3 + 4, '\x80');
        TOruActionParams p{};
        p.X = 500;
        p.Y = 10;
        // The record only points at these buffers, so both strings have to live until the action
        // returns.
        p.BitmapInfo = info.data();
        p.Bits = bits.data();
        ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_EXBITMAP, 0, &p), 0);
        ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_ENDDOC, 0, nullptr), 0);
        const std::string path = CheckedFile(h.Output(), "api-wide-image.pdf");
        const std::string list = RunCommand("pdfimages -list '" + path + "'").Output;
        EXPECT_NE(list.find(width > 65500 ? " image " : " jpeg "), std::string::npos) << list;
    }
}

TEST(Api, FormsPlacedAtExtremeCoordinatesStayReadable)
{
    THandle h;
    h.InitializePage(612, 792, 72, 0);
    ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_BEGINDOC, 0, const_cast<char*>("")), 0);
    TOruActionParams p{};
    // The name ties definition and placement together: the same record is used again for
    // ORUPDF_DRAWFORM below, with only its position and size changed.
    std::strcpy(p.Name, "logo");
    p.Width = 100;
    p.Height = 50;
    // The form is recorded and closed before any page is started.
    ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_BEGINFORM, 0, &p), 0);
    ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_ENDFORM, 0, nullptr), 0);
    ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_STARTPAGE, 0, nullptr), 0);
    // The right edge alone would be 2147483647 + 2147483647 = 4294967294, beyond a signed 32-bit
    // value, and the two y values do the same at both ends of the range. The action must still
    // succeed and the numbers written must stay readable.
    for (const int32_t y : {INT32_MIN, INT32_MAX})
    {
        p.X = INT32_MAX;
        p.Y = y;
        p.Width = INT32_MAX;
        p.Height = INT32_MAX;
        EXPECT_EQ(ORUPDF_Action(h.H, ORUPDF_DRAWFORM, 0, &p), 0);
    }
    ASSERT_EQ(ORUPDF_Action(h.H, ORUPDF_ENDDOC, 0, nullptr), 0);
    CheckedFile(h.Output(), "api-form-extreme.pdf");
}
