// MD5 and RC4 against their published test vectors.
#include <gtest/gtest.h>

#include <string>

#include "pdf/OruMD5.h"
#include "pdf/OruRC4.h"
#include "common/OruText.h"
#include "pdf/OruStandardSecurity.h"

namespace
{
// HexString puts one bracket on either side of the digits; dropping the first and last character
// leaves the bare digits the tables hold.
std::string Hex(const uint8_t* data, size_t count)
{
    const std::string h = HexString(std::string_view(reinterpret_cast<const char*>(data), count));
    return h.substr(1, h.size() - 2);
}

// Reads two digits per byte. A single digit left at the end is ignored, so "abc" gives the one
// byte 0xab; std::stoi throws on a pair that does not start as a number.
std::string Unhex(std::string_view hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return bytes;
}

// Sets up a new state on each call, so the output starts at the first keystream byte. Tests that
// continue a keystream must keep their own state.
std::string Rc4(std::string_view key, std::string_view input)
{
    TOruRC4State state;
    RC4Init(state, reinterpret_cast<const uint8_t*>(key.data()), key.size());
    std::string out(input.size(), '\0');
    RC4Crypt(state, reinterpret_cast<const uint8_t*>(input.data()), reinterpret_cast<uint8_t*>(out.data()),
             input.size());
    return out;
}
}

TEST(SecurityMD5, MatchesTheReferenceTestSuite)
{
    // The 62-character input fills more than 55 bytes, so its padding spills into a second 64-byte
    // block; the 80-digit input spans two blocks by its data alone.
    const struct { const char* In; const char* Digest; } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.In);
        const TOruMD5Digest d = MD5Of(c.In);
        EXPECT_EQ(Hex(d.data(), d.size()), c.Digest);
    }
}

TEST(SecurityMD5, PiecewiseUpdatesGiveTheSameDigest)
{
    // Split points around the 56- and 64-byte block boundaries, where padding changes shape.
    std::string data;
    // The factor 7 is odd and there are fewer than 256 steps, so all 200 bytes differ. A byte
    // skipped, repeated or taken from the wrong place therefore changes the input.
    for (int i = 0; i < 200; ++i)
        data += char(i * 7 + 3);
    // MD5 appends one marker byte and an 8-byte length. 55 + 9 = 64 still fits one block, while 56
    // needs a second; 119 and 120 are the same pair one block later.
    for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 200u})
        for (size_t split : {size_t(0), size_t(1), length / 2, length > 0 ? length - 1 : 0})
        {
            SCOPED_TRACE(std::to_string(length) + "/" + std::to_string(split));
            TOruMD5Context context;
            MD5Init(context);
            // A split of 0 makes this update empty, which must leave the context as it was. A
            // split of length - 1 leaves a single byte for the next update.
            MD5Update(context, data.data(), split);
            MD5Update(context, data.data() + split, length - split);
            EXPECT_EQ(MD5Final(context), MD5Of(std::string_view(data).substr(0, length)));
        }
}

TEST(SecurityRC4, MatchesPublishedKeystreams)
{
    // Keystream blocks at several offsets for a 40-bit and a 128-bit key.
    const struct { const char* Key; size_t Offset; const char* Stream; } cases[] = {
        {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
        {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
        {"0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"},
        {"0102030405", 256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
        {"0102030405", 4096, "ff25b58995996707e51fbdf08b34d875"},
        {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
        {"0102030405060708090a0b0c0d0e0f10", 16, "5248c4959014126a6e8a84f11d1a9e1c"},
        {"0102030405060708090a0b0c0d0e0f10", 240, "065902e4b620f6cc36c8589f66432f2b"},
        {"0102030405060708090a0b0c0d0e0f10", 256, "d39d566bc6bce3010768151549f3873f"},
        {"0102030405060708090a0b0c0d0e0f10", 4096, "a36a4c301ae8ac13610ccbc12256cacc"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.Key) + " @" + std::to_string(c.Offset));
        // Encrypting zeros yields the keystream itself, because RC4 combines data and keystream by
        // exclusive or. For offset 4096, 4112 bytes are produced and the last 16 compared. Offsets
        // 240 and 256 lie on either side of the point where RC4's 8-bit index wraps.
        const std::string stream = Rc4(Unhex(c.Key), std::string(c.Offset + 16, '\0'));
        EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(stream.data()) + c.Offset, 16), c.Stream);
    }
}

TEST(SecurityRC4, EncryptsTextAndContinuesAcrossCalls)
{
    EXPECT_EQ(Unhex("bbf316e8d940af0ad3"), Rc4("Key", "Plaintext"));
    EXPECT_EQ(Unhex("1021bf0420"), Rc4("Wiki", "pedia"));
    EXPECT_EQ(Unhex("4543cb48deea40ac797757fb1333"), Rc4("Secret", "Attack at dawn"));

    // Two calls on one state continue the keystream; in-place use is allowed.
    TOruRC4State state;
    // The length 6 leaves out the terminating null, which would otherwise become part of the key.
    RC4Init(state, reinterpret_cast<const uint8_t*>("Secret"), 6);
    std::string text = "Attack at dawn";
    auto* bytes = reinterpret_cast<uint8_t*>(text.data());
    RC4Crypt(state, bytes, bytes, 5);
    // The state carries on at keystream byte 5. Had it started again, the last nine bytes would
    // differ from the single-call result for the same key and text.
    RC4Crypt(state, bytes + 5, bytes + 5, text.size() - 5);
    EXPECT_EQ(text, Unhex("4543cb48deea40ac797757fb1333"));
}
