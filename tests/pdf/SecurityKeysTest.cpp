// Owner and user values, document and object keys and the permission word.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/OruText.h"
#include "pdf/OruStandardSecurity.h"

namespace
{
// Two digits make one byte and an odd last digit is ignored. The char conversion keeps the bit
// pattern of values above 127.
std::string Unhex(std::string_view hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return bytes;
}

std::string Hex(std::string_view bytes)
{
    const std::string h = HexString(bytes);
    return h.substr(1, h.size() - 2);
}

// Passed where at least one password is given, since the seed then has no influence on the owner
// value.
const TOruPaddedPassword kNoSeed{};

// Values of files that qpdf encrypted itself with user "user", owner "owner" and this identifier.
const std::string kQpdfId = Unhex("18ec0f9fa470d1a63f4411783612123e");
}

TEST(SecurityKeys, PasswordPaddingTakesAtMost32Bytes)
{
    // An empty password is the padding alone, so this comparison pins down all 32 padding bytes.
    const TOruPaddedPassword empty = PadPassword("");
    EXPECT_EQ(Hex(std::string_view(reinterpret_cast<const char*>(empty.data()), 32)),
              "28bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe6453697a");

    // The padding starts at its first byte, 0x28, right after the password: 2 password bytes leave
    // room for padding bytes 0 to 29.
    const TOruPaddedPassword shortOne = PadPassword("ab");
    EXPECT_EQ(shortOne[0], 'a');
    EXPECT_EQ(shortOne[1], 'b');
    EXPECT_EQ(shortOne[2], 0x28);
    EXPECT_EQ(shortOne[31], 0x53);   // padding byte 29: the tail of the padding is cut

    const std::string long40(40, 'x');
    EXPECT_EQ(PadPassword(long40), PadPassword(long40.substr(0, 32)));
    const std::string high = "\xe4\xf6\xfc\xff";
    // Bytes above 127 go in as they are, without any character conversion.
    EXPECT_EQ(PadPassword(high)[3], 0xff);
}

TEST(SecurityKeys, PermissionWordFollowsTheFlags)
{
    // Each right adds its bit to -3904: 0x02 adds 4, 0x04 adds 8, 0x08 adds 16 and 0x10 adds 32.
    // With a 128-bit key 0x02 adds 2048 as well unless 0x20 is set. All rights give -3904 + 60 =
    // -3844 with 40 bits and -3844 + 2048 = -1796 with 128 bits.
    const struct { const char* Name; uint8_t Flags; bool Key128; int32_t P; } cases[] = {
        {"nothing allowed", 0x01, false, -3904},
        {"nothing allowed, 128", 0x01, true, -3904},
        {"print, 40", 0x03, false, -3900},
        {"print, 128 full quality", 0x03, true, -1852},
        {"print low quality, 128", 0x23, true, -3900},
        {"low quality alone grants nothing", 0x21, true, -3904},
        {"low quality ignored with 40-bit keys", 0x23, false, -3900},
        {"change", 0x05, false, -3896},
        {"copy", 0x09, false, -3888},
        {"annotations", 0x11, false, -3872},
        {"everything, 40", 0x1F, false, -3844},
        {"everything, 128", 0x1F, true, -1796},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(GetPermissions(c.Flags, c.Key128), c.P);
    }
}

TEST(SecurityKeys, KeyLengthSettingsOtherThanOneSelect40Bits)
{
    // Values such as 255 and -1 show that the setting is compared with 1, not merely tested for
    // being nonzero or odd.
    for (int32_t setting : {0, 2, 5, 255, -1})
        EXPECT_FALSE(Is128BitKeySetting(setting)) << setting;
    EXPECT_TRUE(Is128BitKeySetting(1));
}

TEST(SecurityKeys, ValuesMatchAFileEncryptedByQpdf)
{
    const struct
    {
        const char* Name;
        bool Key128;
        int32_t P;
        const char* O;
        const char* UPrefix;   // revision 3 leaves the last 16 bytes of U arbitrary
    } cases[] = {
        {"40-bit revision 2", false, -16, "94e8094419662a774442fb072e3d9f19e9d130ec09a4d0061e78fe920f7ab62f",
         "fce16ea9801088e1d7f32c3bec13e38ec802add0eed62f8072e9d282145e32fe"},
        {"128-bit revision 3", true, -3612, "0ba3835f88f90388e74e54584125ce142be0de24c6b0d37746e075b891756671",
         "3d9f4392fbbbe8263daea8246258dc5c"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // The steps depend on each other: the owner value goes into the document key, and the key
        // into the user value. When several checks fail together, the first is the one to look at.
        const std::string o = ComputeOwnerValue("owner", "user", c.Key128, kNoSeed);
        EXPECT_EQ(Hex(o), c.O);
        const std::string key = ComputeDocumentKey("user", o, c.P, kQpdfId, c.Key128);
        EXPECT_EQ(key.size(), c.Key128 ? 16u : 5u);
        const std::string u = ComputeUserValue(key, kQpdfId, c.Key128);
        // Revision 3 also stores 32 bytes, though only its first 16 carry meaning.
        ASSERT_EQ(u.size(), 32u);
        // Compares as many digits as the table holds: all 64 for revision 2, the first 32 for
        // revision 3.
        EXPECT_EQ(Hex(u).substr(0, std::string(c.UPrefix).size()), c.UPrefix);
    }
}

TEST(SecurityKeys, ObjectKeyDecryptsAStringEncryptedByQpdf)
{
    // qpdf wrote /Title (Hello, encrypted world) as object 2 with P -4 and this identifier.
    const std::string id = Unhex("31415926535897932384626433832795");
    const struct { const char* Name; bool Key128; const char* U; const char* Title; } cases[] = {
        {"40-bit", false, "2aa12f26bcf1a217c0f1ee491745f646671475ae85bddf3e3c1a45a8457391cb",
         "b756321960acb9ae6b75a4295566964778461a748fa7"},
        {"128-bit", true, "763f954d16622015ee88b60b3eb8f759", "b3c4ea636dbd58f177f0ffaa63292c896ffcc9c93c29"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const std::string o = ComputeOwnerValue("owner", "user", c.Key128, kNoSeed);
        // The permission word is part of the key computation, so it must be the -4 of the file;
        // any other value gives another key and an unreadable title.
        const std::string key = ComputeDocumentKey("user", o, -4, id, c.Key128);
        EXPECT_EQ(Hex(ComputeUserValue(key, id, c.Key128)).substr(0, std::string(c.U).size()), c.U);
        std::string title = Unhex(c.Title);
        // RC4 encrypts and decrypts by the same operation, so the encrypting function turns the 22
        // stored bytes back into the 22 characters. The 2 is the number of the object that holds
        // the string.
        EncryptObjectData(key, 2, reinterpret_cast<uint8_t*>(title.data()), title.size());
        EXPECT_EQ(title, "Hello, encrypted world");
    }
}

TEST(SecurityKeys, OwnerValueFallsBackToUserPasswordThenToTheSeed)
{
    for (bool key128 : {false, true})
    {
        SCOPED_TRACE(key128 ? "128" : "40");
        // An empty owner password behaves as if it were the user password.
        EXPECT_EQ(ComputeOwnerValue("", "user", key128, kNoSeed), ComputeOwnerValue("user", "user", key128, kNoSeed));

        // With both empty only the seed decides: different seeds, different O; U stays a function of the key.
        TOruPaddedPassword seedA{}, seedB{};
        // The two seeds differ in one byte, which is enough to change the owner value.
        seedA[0] = 1;
        seedB[0] = 2;
        const std::string oA = ComputeOwnerValue("", "", key128, seedA);
        const std::string oB = ComputeOwnerValue("", "", key128, seedB);
        EXPECT_NE(oA, oB);
        // The same seed gives the same value again, so nothing random enters inside the function
        // itself.
        EXPECT_EQ(oA, ComputeOwnerValue("", "", key128, seedA));
        // The seed is ignored as soon as one password is given.
        EXPECT_EQ(ComputeOwnerValue("pw", "", key128, seedA), ComputeOwnerValue("pw", "", key128, seedB));
    }
}

TEST(SecurityKeys, ObjectKeysDependOnTheObjectNumberOnly)
{
    const std::string key40 = Unhex("0102030405");
    const std::string key128 = Unhex("0102030405060708090a0b0c0d0e0f10");
    // The object key is 5 bytes longer than the document key but at most 16 bytes: 5 + 5 = 10,
    // while 16 + 5 is cut to 16.
    EXPECT_EQ(ComputeObjectKey(key40, 1).size(), 10u);
    EXPECT_EQ(ComputeObjectKey(key128, 1).size(), 16u);
    // Only the three lowest bytes of the number take part.
    EXPECT_EQ(ComputeObjectKey(key40, 0x01000005), ComputeObjectKey(key40, 5));
    std::set<std::string> keys;
    // Going past 255 brings the second byte of the number into play; a key built from the lowest
    // byte alone would repeat after 256 objects.
    for (uint32_t n = 1; n <= 300; ++n)
        keys.insert(ComputeObjectKey(key40, n));
    EXPECT_EQ(keys.size(), 300u);

    // RC4 is its own inverse, and a zero count leaves the data alone.
    std::string data = "BT /F1 12 Tf (Hello) Tj ET";
    const std::string original = data;
    EncryptObjectData(key128, 7, reinterpret_cast<uint8_t*>(data.data()), data.size());
    EXPECT_NE(data, original);
    EncryptObjectData(key128, 7, reinterpret_cast<uint8_t*>(data.data()), data.size());
    EXPECT_EQ(data, original);
    // With a count of 0 the pointer may be null, as it must not be read.
    EncryptObjectData(key128, 7, nullptr, 0);
}

TEST(SecurityKeys, DictionaryBodyNamesRevisionAndValues)
{
    const std::string id(16, 'A');
    const TOruEncryptionValues v40 = ComputeEncryptionValues("o", "u", 0x01, 0, id, kNoSeed);
    const std::string body40 = EncryptDictionaryBody(v40);
    // The body comes without the << and >> around it, so whoever writes the object has to add
    // them. The order and the line breaks are compared exactly.
    EXPECT_EQ(body40, "/Filter/Standard\n/R 2 /V 1\n/O" + HexString(v40.OwnerValue) + "\n/U" +
                          HexString(v40.UserValue) + "\n/P -3904");
    // 32 bytes make 64 digits, plus the two brackets.
    EXPECT_EQ(HexString(v40.OwnerValue).size(), 66u);

    const TOruEncryptionValues v128 = ComputeEncryptionValues("o", "u", 0x03, 1, id, kNoSeed);
    // 41 characters reach just past "/O": 17 for the first line, 22 for the second and 2 for the
    // name.
    EXPECT_EQ(EncryptDictionaryBody(v128).substr(0, 41), "/Filter/Standard\n/R 3 /V 2 /Length 128\n/O");
    EXPECT_EQ(v128.Permissions, -1852);
    EXPECT_EQ(v128.DocumentKey.size(), 16u);

    // Any other key-length value gives the 40-bit dictionary.
    const TOruEncryptionValues v2 = ComputeEncryptionValues("o", "u", 0x01, 2, id, kNoSeed);
    // The owner and user values are equal too, because the same passwords, flags and identifier
    // give the same result.
    EXPECT_EQ(EncryptDictionaryBody(v2), body40);
}
