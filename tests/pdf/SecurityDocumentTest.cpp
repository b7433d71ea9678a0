// Encrypted documents written by the document device, read back by qpdf and poppler.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/OruError.h"
#include "common/OruText.h"
#include "interactive/OruPDFDevEX.h"
#include "pdf/OruSecurity.h"
#include "platform/OruIds.h"
#include "platform/OruPlatform.h"
#include "support/OruFakePlatform.h"
#include "support/OruTestFiles.h"

namespace
{
// A fixed document identifier, so an encrypted and a plain run describe the same document;
// random bytes count up so two runs still differ where they should.
class TFixedIds final : public TOruIds
{
public:
    // The bytes run from A0 to AF on every call. The identifier enters the key computation, so
    // with it fixed only the settings and the random bytes can change the encryption values.
    std::array<uint8_t, 16> NewDocumentId() override
    {
        std::array<uint8_t, 16> id;
        for (size_t i = 0; i < id.size(); ++i)
            id[i] = uint8_t(0xA0 + i);
        return id;
    }
    // Each successful call gives different bytes: the first starts at 31, the second at 62, each
    // counting up by one. A refused call returns false, leaves the buffer untouched and is not
    // counted.
    bool RandomBytes(uint8_t* bytes, size_t count) override
    {
        if (FFail)
            return false;
        ++FCalls;
        for (size_t i = 0; i < count; ++i)
            bytes[i] = uint8_t(FCalls * 31 + i);
        return true;
    }
    // Set by a test to act as a system without a random source. It takes effect even on a platform
    // already built, since FPlatform works on this object.
    bool FFail = false;
    // Successful calls so far; tests read it to see whether a document drew random bytes.
    int FCalls = 0;
};

// The tables fill this by position: flags, key length, owner password, user password, compression.
// Reordering the fields would silently swap the two passwords, as both are strings.
struct TSettings
{
    uint8_t Flags = 0;
    uint8_t KeyLength = 0;
    std::string Owner;
    std::string User;
    uint8_t Compression = 0;
};

// Holds the platform the devices run on and the key of the last encrypted document. gtest builds a
// new fixture for each test, so the call count and the key start afresh.
class SecurityDocument : public ::testing::Test
{
protected:
    SecurityDocument()
        : FPlatform{OruLinuxPlatform().Fonts, OruLinuxPlatform().CodePages, OruLinuxPlatform().Bidi,
                    FClock, FIds, OruLinuxPlatform().Shaper}
    {
    }

    // One page with a blue square, information texts, written to a file.
    std::string Write(const TSettings& s, const std::string& name)
    {
        // A new device for each document, so no key or setting carries over from one run to the
        // next.
        TOruPDFDeviceEX device(FPlatform);
        device.FSettings.SecurityFlags = s.Flags;
        device.FSettings.KeyLength = s.KeyLength;
        device.FSettings.OwnerPassword = s.Owner;
        device.FSettings.UserPassword = s.User;
        device.FSettings.Compression = s.Compression;
        // The parentheses delimit literal strings in PDF and the author has bytes above 127, so
        // both the escaping and the byte values must survive encryption.
        device.FInfoBlock.Title = "Quarterly (draft) report";
        device.FInfoBlock.Author = "J\xf6rg M\xfcller";
        // Two entries, split by a carriage return and line feed, with and without spaces around
        // the equals sign.
        device.FInfoBlock.OtherInfoTexts = "Company = Example Ltd\r\nDepartment=Sales";
        const std::string path = TestTempPath(name + ".pdf");
        device.FOutputName = path;
        device.BeginDoc(595, 842, 72, 0);
        // The key exists once BeginDoc has run, and only the first FDocumentKeySize bytes of the
        // array belong to it. A plain run leaves FKey alone, so it still holds the encrypted
        // document's key after the plain copy is written.
        if (s.Flags & sfEncrypt)
            FKey = std::string(reinterpret_cast<const char*>(device.FDocumentKey.data()),
                               size_t(device.FDocumentKeySize));
        device.StartPage(0, 0, 0, 0, 0);
        device.CheckOutput();
        // The operators "re f" at the end are what the test searches for in the raw file to see
        // whether page content lies in the clear.
        device.FContent->AppendText("0 0 1 rg 100 500 200 200 re f\n");
        device.EndPage();
        device.EndDoc();
        return path;
    }

    // A fixed clock, so the plain and the encrypted run carry the same dates.
    TFakeClock FClock;
    // Declared before FPlatform, as is the clock, so both are built before the platform that is
    // set up with them and destroyed after it.
    TFixedIds FIds;
    TOruPlatform FPlatform;
    std::string FKey;
};

// Passwords go to qpdf as the bytes the document device used.
std::string QpdfQdf(const std::string& path, const std::string& password)
{
    return QpdfDecrypted(path, password, "--password-mode=bytes");
}

// Strips the brackets HexString adds, to match the bare digits qpdf prints for the key.
std::string HexOf(const std::string& bytes)
{
    const std::string h = HexString(bytes);
    return h.substr(1, h.size() - 2);
}
}

TEST_F(SecurityDocument, EveryPasswordCombinationDecryptsToThePlainDocument)
{
    // P is -3904 plus the granted rights. Flags 0x02 and 0x08 with a 40-bit key give -3904 + 4 +
    // 16 = -3884. Flags 0x1E with a 128-bit key give -3904 + 4 + 8 + 16 + 32 + 2048 = -1796, where
    // 2048 stands for full-quality printing.
    const struct { const char* Name; TSettings S; int32_t P; } cases[] = {
        {"40-bit, owner only", {0x01 | 0x02 | 0x08, 0, "owner", "", 3}, -3884},
        {"40-bit, user only", {0x01 | 0x04, 0, "", "user", 0}, -3896},
        {"40-bit, both", {0x01 | 0x10, 0, "owner", "user", 3}, -3872},
        {"40-bit, neither", {0x01, 0, "", "", 0}, -3904},
        {"128-bit, owner only", {0x01 | 0x02, 1, "owner", "", 3}, -1852},
        {"128-bit, user only", {0x01 | 0x02 | 0x20, 1, "", "user", 0}, -3900},
        {"128-bit, both", {0x01 | 0x1E, 1, "owner", "user", 3}, -1796},
        {"128-bit, neither", {0x01 | 0x08, 1, "", "", 0}, -3888},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const bool key128 = c.S.KeyLength == 1;
        const std::string encrypted = Write(c.S, "enc");
        TSettings plainSettings = c.S;
        // Only the flags change. The compression stays as it was, so both files go through the
        // same steps apart from encryption and can be compared as a whole.
        plainSettings.Flags = 0;
        const std::string plain = Write(plainSettings, "plain");

        const std::string raw = ReadFileBytes(encrypted);
        EXPECT_EQ(raw.substr(0, 8), "%PDF-1.4");
        // Object 1 is the dictionary, in the clear; no content or information text is.
        EXPECT_NE(raw.find("1 0 obj \r<<\r\n/Filter/Standard\n" + std::string(key128 ? "/R 3 /V 2 /Length 128" : "/R 2 /V 1")),
                  std::string::npos);
        // The reference leads a reader to the dictionary in object 1, which has to be readable
        // before any key is known.
        EXPECT_NE(raw.find("/Encrypt 1 0 R"), std::string::npos);
        EXPECT_EQ(raw.find("re f"), std::string::npos);
        EXPECT_EQ(raw.find("Quarterly"), std::string::npos);
        EXPECT_EQ(raw.find("Example Ltd"), std::string::npos);

        // Without an owner password the user password opens the file with the owner's rights.
        const std::string ownerPassword = c.S.Owner.empty() ? c.S.User : c.S.Owner;
        // When no owner password is set both entries are the same, and the round is simply
        // repeated.
        for (const std::string& password : {c.S.User, ownerPassword})
        {
            SCOPED_TRACE("password " + password);
            const TCommandResult check =
                RunCommand("qpdf --check --password=" + ShellQuoted(password) + " " + ShellQuoted(encrypted));
            EXPECT_EQ(check.ExitCode, 0) << check.Output;
            EXPECT_EQ(check.Output.find("WARNING"), std::string::npos) << check.Output;

            const TCommandResult show = RunCommand("qpdf --show-encryption --show-encryption-key --password=" +
                                                   ShellQuoted(password) + " " + ShellQuoted(encrypted));
            EXPECT_NE(show.Output.find(key128 ? "R = 3\n" : "R = 2\n"), std::string::npos) << show.Output;
            EXPECT_NE(show.Output.find("P = " + std::to_string(c.P) + "\n"), std::string::npos) << show.Output;
            // qpdf works the key out from the password and the file alone. Its match with FKey
            // shows that both passwords lead to the key the device encrypted with.
            EXPECT_NE(show.Output.find("Encryption key = " + HexOf(FKey) + "\n"), std::string::npos) << show.Output;
            EXPECT_EQ(FKey.size(), key128 ? 16u : 5u);

            // Decrypted, the file is the plain one: content, strings, information values.
            EXPECT_EQ(QpdfQdf(encrypted, password), QpdfQdf(plain, ""));

            const std::string upw = c.S.User.empty() ? "" : " -upw " + ShellQuoted(c.S.User);
            // Picks the option by the password's role. With owner "owner" and an empty user
            // password, the first round passes no option and the second passes -opw. With only
            // "user" set, both rounds pass -upw.
            const std::string pw = password != c.S.User ? " -opw " + ShellQuoted(password) : upw;
            const TCommandResult info = RunCommand("pdfinfo" + pw + " " + ShellQuoted(encrypted));
            EXPECT_EQ(info.ExitCode, 0) << info.Output;
            EXPECT_NE(info.Output.find("Title:           Quarterly (draft) report"), std::string::npos) << info.Output;
            EXPECT_NE(info.Output.find("Encrypted:       yes"), std::string::npos) << info.Output;
            EXPECT_EQ(RunCommand("pdftotext" + pw + " " + ShellQuoted(encrypted) + " -").ExitCode, 0);
        }

        // Refusal is checked only where a user password is set; a file with an empty one opens
        // without being asked for any.
        if (!c.S.User.empty())
        {
            const TCommandResult wrong = RunCommand("qpdf --check --password=wrong " + ShellQuoted(encrypted));
            EXPECT_NE(wrong.ExitCode, 0) << wrong.Output;
            EXPECT_NE(wrong.Output.find("invalid password"), std::string::npos) << wrong.Output;
        }
    }
}

TEST_F(SecurityDocument, PermissionsReachTheReader)
{
    // Flag 0x02 allows printing, 0x20 holds it to low quality and 0x10 allows annotations. P is
    // -3904 + 4 + 32 = -3868, without the 2048 that full-quality printing would add.
    const std::string path = Write({0x01 | 0x02 | 0x20 | 0x10, 1, "owner", "user", 0}, "perm");
    const TCommandResult show = RunCommand("qpdf --show-encryption --password=user " + ShellQuoted(path));
    for (const char* line : {"print low resolution: allowed", "print high resolution: not allowed",
                             "extract for any purpose: not allowed", "modify annotations: allowed",
                             "modify other: not allowed", "modify document assembly: not allowed"})
        EXPECT_NE(show.Output.find(line), std::string::npos) << line << "\n" << show.Output;

    // Opened with the user password, because the owner password lifts the restrictions that are to
    // be seen here.
    const TCommandResult info = RunCommand("pdfinfo -upw user " + ShellQuoted(path));
    EXPECT_NE(info.Output.find("print:yes copy:no change:no addNotes:yes"), std::string::npos) << info.Output;
}

TEST_F(SecurityDocument, UnusualPasswordsAreAccepted)
{
    // Longer than 32 bytes (only the first 32 count), and bytes above 127.
    const std::string longPassword = "0123456789abcdefghijklmnopqrstuvwxyz";
    const std::string highBytes = "p\xe4\xdf\xff";
    for (uint8_t keyLength : {0, 1})
    {
        SCOPED_TRACE(int(keyLength));
        // The bytes above 127 are the owner password and the 36-character text is the user
        // password, so all three attempts below must open the file.
        const std::string path = Write({0x01, keyLength, highBytes, longPassword, 0}, "odd");
        for (const std::string& password : {longPassword, longPassword.substr(0, 32), highBytes})
        {
            // Byte mode makes qpdf take the password as given, with no character conversion that
            // would alter the bytes above 127.
            const TCommandResult r = RunCommand("qpdf --check --password-mode=bytes --password=" + ShellQuoted(password) +
                                                " " + ShellQuoted(path));
            EXPECT_EQ(r.ExitCode, 0) << password << "\n" << r.Output;
        }
        // The 32nd character still counts. With 31 characters the last place is filled from the
        // padding, 0x28 instead of 'v', and the password must be refused.
        EXPECT_NE(RunCommand("qpdf --check --password=" + ShellQuoted(longPassword.substr(0, 31)) + " " + ShellQuoted(path))
                      .ExitCode,
                  0);
    }
}

TEST_F(SecurityDocument, KeyLengthValuesOtherThanOneWrite40BitKeys)
{
    const std::string path = Write({0x01, 7, "", "user", 0}, "len7");
    const std::string raw = ReadFileBytes(path);
    // The line feed right after "/V 1" shows that no /Length entry follows on that line.
    EXPECT_NE(raw.find("/R 2 /V 1\n"), std::string::npos);
    EXPECT_EQ(FKey.size(), 5u);
    EXPECT_EQ(RunCommand("qpdf --check --password=user " + ShellQuoted(path)).ExitCode, 0);
}

TEST_F(SecurityDocument, EmptyPasswordsTakeFreshRandomOwnerValues)
{
    // The value is 32 bytes: 4 characters for the line feed, "/O" and the bracket, 64 digits, the
    // closing bracket and the character after it make 70. If the entry is absent, substr throws
    // and the test fails.
    const auto ownerValue = [](const std::string& raw) {
        const size_t o = raw.find("\n/O<");
        return raw.substr(o, 70);
    };
    const auto userValue = [](const std::string& raw) {
        const size_t u = raw.find("\n/U<");
        return raw.substr(u, 70);
    };
    const std::string first = ReadFileBytes(Write({0x01, 1, "", "", 0}, "r1"));
    const std::string second = ReadFileBytes(Write({0x01, 1, "", "", 0}, "r2"));
    // One draw per document. Clock and identifier are the same in both runs, so the random bytes
    // are what makes the two owner values differ.
    EXPECT_EQ(FIds.FCalls, 2);
    EXPECT_NE(ownerValue(first), ownerValue(second));
    // U follows the key, which follows O: only the user value's form is fixed.
    EXPECT_EQ(userValue(first).size(), 70u);

    // With a password given, no random bytes are drawn.
    Write({0x01, 1, "x", "", 0}, "r3");
    EXPECT_EQ(FIds.FCalls, 2);
}

TEST_F(SecurityDocument, MissingRandomSourceFailsInsteadOfWeakOwnerValue)
{
    // Both passwords stay empty below, which is the case that needs random bytes. With a password
    // set the source would not be asked and BeginDoc would not fail here.
    FIds.FFail = true;
    TOruPDFDeviceEX device(FPlatform);
    device.FSettings.SecurityFlags = 0x01;
    device.FOutputName = TestTempPath("norandom.pdf");
    try
    {
        device.BeginDoc(595, 842, 72, 0);
        FAIL() << "begin document succeeded";
    }
    catch (const TOruError& e)
    {
        EXPECT_STREQ(e.what(), "Cannot read the system's random source!");
    }
    // After the failure the device must not be left in the encrypting state, for there is no key
    // to encrypt with.
    EXPECT_FALSE(device.FEncrypt);
}

TEST_F(SecurityDocument, PlainDocumentAfterEncryptedOneIsNotEncrypted)
{
    TOruPDFDeviceEX device(FPlatform);
    device.FOutputName = TestTempPath("seq.pdf");
    device.FSettings.SecurityFlags = 0x01;
    device.FSettings.UserPassword = "user";
    device.BeginDoc(595, 842, 72, 0);
    device.EndDoc();
    // 0x02 grants printing but lacks 0x01, and only 0x01 turns encryption on. The user password
    // from the first document is still set and must not matter.
    device.FSettings.SecurityFlags = 0x02;
    device.BeginDoc(595, 842, 72, 0);
    device.FInfoBlock.Title = "later";
    EXPECT_FALSE(device.FEncrypt);
    device.EndDoc();
    // Both documents use the same output name, so these are the bytes of the second.
    const std::string raw = ReadFileBytes(device.FOutputName);
    EXPECT_EQ(raw.find("/Encrypt"), std::string::npos);
    EXPECT_NE(raw.find("/Creator(Quov by Korvane GmbH)"), std::string::npos);
    EXPECT_TRUE(QpdfCheckPasses(device.FOutputName));
}
