// Encrypted documents made through the C interface, as a host makes them.
#include <gtest/gtest.h>

#include <string>

#include "Quov200A.h"
#include "support/OruTestFiles.h"

namespace
{
// The two numbers are 32 bits wide so a value past one byte, such as the key length 257, reaches
// the interface uncut.
struct TApiSettings
{
    int32_t Flags = 0;
    int32_t KeyLength = 0;
    // Neither password may be null: the test reads the first character to tell whether one is set,
    // and an empty string means none.
    const char* Owner = "";
    const char* User = "";
};

// Every text the engine hands to the host's callback or to the debugger output.
std::string gHostTexts;

// Adds one line of the form "value:text" to gHostTexts; a null data pointer counts as empty text.
// The texts pile up over all the documents, so one search at the end covers every case.
void ORUPDF_CALL CollectMessage(void*, int32_t, int32_t value, void* data)
{
    gHostTexts += std::to_string(value) + ":" + (data ? static_cast<const char*>(data) : "") + "\n";
}

void ORUPDF_CALL CollectDebugText(void*, const char* text)
{
    gHostTexts += std::string(text ? text : "") + "\n";
}

// Two pages and every information entry, written to a file.
std::string WriteDocument(const TApiSettings& s, const std::string& name)
{
    TOruEngineHandle* h = ORUPDF_Initialize(0, 0, 0, 2, &CollectMessage, nullptr);
    // EXPECT rather than ASSERT, since gtest's fatal assertions need a function that returns void
    // and this one returns the path.
    EXPECT_NE(h, nullptr);
    EXPECT_EQ(ORUPDF_SetIProp(h, 7, s.Flags), 1);
    EXPECT_EQ(ORUPDF_SetIProp(h, 15, s.KeyLength), 1);
    EXPECT_EQ(ORUPDF_SetSProp(h, 10, s.Owner), 1);
    EXPECT_EQ(ORUPDF_SetSProp(h, 11, s.User), 1);
    EXPECT_EQ(ORUPDF_SetIProp(h, 2, 9), 1);
    const char* texts[] = {"Ada Lovelace", "D:20240517134530", "D:20240518000000", "Engine (test) run",
                           "Notes \xe4\xf6\xfc", "On \\ encryption", "rc4, md5"};
    for (int32_t id = 1; id <= 7; ++id)
        EXPECT_EQ(ORUPDF_SetSProp(h, id, texts[id - 1]), 1);
    // Two entries in one property, split by a line feed, the first with spaces around its equals
    // sign. The second value holds a control byte, 0x7f and a byte above 127.
    EXPECT_EQ(ORUPDF_SetSProp(h, 16, "Department = Research\nCode=\x01\x7f\xff"), 1);

    const std::string path = TestTempPath(name + ".pdf");
    TOruPageRecord page{};
    page.PageWidth = 1700;
    page.PageHeight = 2200;
    // 1700 / 200 = 8.5 and 2200 / 200 = 11, the proportions of a Letter page.
    page.XRes = page.YRes = 200;
    EXPECT_EQ(ORUPDF_InitializePage(h, 0, &page), 1);
    // Actions report success as 0, whereas the property setters and ORUPDF_InitializePage report
    // it as 1.
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_BEGINDOC, 0, const_cast<char*>(path.c_str())), 0);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(ORUPDF_Action(h, ORUPDF_STARTPAGE, 0, nullptr), 0);
        EXPECT_EQ(ORUPDF_Action(h, ORUPDF_ENDPAGE, 0, nullptr), 0);
    }
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_ENDDOC, 0, nullptr), 0);
    ORUPDF_Finalize(h);
    return path;
}

// qpdf's normalised, decrypted form; the identifier differs between runs, so it is left out.
std::string Decrypted(const std::string& path, const std::string& password)
{
    const std::string qdf = QpdfDecrypted(path, password);
    std::string out;
    size_t pos = 0;
    while (pos < qdf.size())
    {
        size_t end = qdf.find('\n', pos);
        // A last line without a line feed ends at the end of the text, so it is compared too and
        // the loop still finishes.
        end = end == std::string::npos ? qdf.size() : end + 1;
        const std::string line = qdf.substr(pos, end - pos);
        if (line.find("/ID [") == std::string::npos)
            out += line;
        pos = end;
    }
    return out;
}
}

TEST(SecurityApi, EncryptedDocumentsOpenWithTheirPasswords)
{
    // R is the revision and P the permission word qpdf must report. P starts at -3904 and each
    // granted right adds to it: 0x12 with a 128-bit key gives -3904 + 4 + 2048 (printing in full
    // quality) + 32 (annotations) = -1820.
    const struct { const char* Name; TApiSettings S; const char* R; int32_t P; } cases[] = {
        {"40-bit, owner only", {0x01 | 0x02, 0, "boss", ""}, "2", -3900},
        {"40-bit, user only", {0x01 | 0x08, 0, "", "reader"}, "2", -3888},
        {"40-bit, both", {0x01 | 0x1E, 0, "boss", "reader"}, "2", -3844},
        {"40-bit, neither", {0x01, 0, "", ""}, "2", -3904},
        {"128-bit, owner only", {0x01 | 0x02, 1, "boss", ""}, "3", -1852},
        {"128-bit, user only", {0x01 | 0x22, 1, "", "reader"}, "3", -3900},
        {"128-bit, both", {0x01 | 0x12, 1, "boss", "reader"}, "3", -1820},
        {"128-bit, neither", {0x01 | 0x04, 1, "", ""}, "3", -3896},
        {"key length 257 keeps its low byte: 128-bit", {0x01, 257, "", "reader"}, "3", -3904},
        {"key length 2 is 40-bit", {0x01, 2, "", "reader"}, "2", -3904},
    };
    ORUPDF_SetDebugOutput(&CollectDebugText, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const std::string encrypted = WriteDocument(c.S, "api-enc");
        TApiSettings plainSettings = c.S;
        // Clearing the flags also clears 0x01, which turns encryption on. The passwords stay set
        // and must then have no effect, as the plain file opens with an empty one.
        plainSettings.Flags = 0;
        const std::string plain = WriteDocument(plainSettings, "api-plain");
        const std::string plainText = Decrypted(plain, "");
        // The title is property 5, so the hex digits are the bytes of "Notes " followed by e4, f6
        // and fc, unchanged.
        EXPECT_NE(plainText.find("/Title <4e6f74657320e4f6fc>"), std::string::npos) << plainText;

        const std::string raw = ReadFileBytes(encrypted);
        EXPECT_EQ(raw.substr(0, 8), "%PDF-1.4");
        EXPECT_NE(raw.find("1 0 obj \r<<\r\n/Filter/Standard\n"), std::string::npos);
        EXPECT_EQ(raw.find("Lovelace"), std::string::npos);

        // Without an owner password the user password takes its place. With neither set, both
        // rounds of the loop below use the empty password.
        const std::string owner = *c.S.Owner ? c.S.Owner : c.S.User;
        for (const std::string& password : {std::string(c.S.User), owner})
        {
            SCOPED_TRACE("password " + password);
            const TCommandResult check =
                RunCommand("qpdf --check --password=" + ShellQuoted(password) + " " + ShellQuoted(encrypted));
            EXPECT_EQ(check.ExitCode, 0) << check.Output;
            EXPECT_EQ(check.Output.find("WARNING"), std::string::npos) << check.Output;

            const TCommandResult show =
                RunCommand("qpdf --show-encryption --password=" + ShellQuoted(password) + " " + ShellQuoted(encrypted));
            // The line feed after P keeps a longer number that merely begins with the same digits
            // from matching.
            EXPECT_NE(show.Output.find(std::string("R = ") + c.R + "\nP = " + std::to_string(c.P) + "\n"),
                      std::string::npos)
                << show.Output;

            EXPECT_EQ(Decrypted(encrypted, password), plainText);
        }

        const std::string upw = *c.S.User ? " -upw " + ShellQuoted(c.S.User) : "";
        const TCommandResult info = RunCommand("pdfinfo" + upw + " " + ShellQuoted(encrypted));
        EXPECT_EQ(info.ExitCode, 0) << info.Output;
        EXPECT_NE(info.Output.find("Author:          Ada Lovelace"), std::string::npos) << info.Output;
        EXPECT_NE(info.Output.find("Pages:           2"), std::string::npos) << info.Output;
        EXPECT_EQ(RunCommand("pdftotext" + upw + " " + ShellQuoted(encrypted) + " -").ExitCode, 0);
        if (*c.S.User)
        {
            // With a user password set, opening without any password must fail.
            EXPECT_NE(RunCommand("pdfinfo " + ShellQuoted(encrypted)).ExitCode, 0);
        }
    }
    ORUPDF_SetDebugOutput(nullptr, nullptr);
    // Passwords never reach a message or the debugger output.
    EXPECT_EQ(gHostTexts.find("reader"), std::string::npos) << gHostTexts;
    EXPECT_EQ(gHostTexts.find("boss"), std::string::npos) << gHostTexts;
}
