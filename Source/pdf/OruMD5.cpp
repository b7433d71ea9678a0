// MD5 message digest: four rounds of sixteen steps over 64-byte blocks.
#include "pdf/OruMD5.h"

#include <cstring>

namespace
{
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

constexpr uint8_t kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

inline uint32_t RotateLeft(uint32_t v, unsigned n)
{
    return (v << n) | (v >> (32 - n));
}

void Transform(uint32_t state[4], const uint8_t block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16 |
               uint32_t(block[i * 4 + 3]) << 24;

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i)
    {
        const int round = i / 16;
        uint32_t f;
        int k;
        switch (round)
        {
        case 0: f = (b & c) | (~b & d); k = i; break;
        case 1: f = (b & d) | (c & ~d); k = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; k = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); k = (7 * i) % 16; break;
        }
        const uint32_t next = b + RotateLeft(a + f + kSine[i] + x[k], kShift[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}
}

void MD5Init(TOruMD5Context& context)
{
    context.State[0] = 0x67452301;
    context.State[1] = 0xefcdab89;
    context.State[2] = 0x98badcfe;
    context.State[3] = 0x10325476;
    context.BitCount = 0;
}

void MD5Update(TOruMD5Context& context, const void* data, size_t count)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t used = size_t(context.BitCount / 8 % 64);
    context.BitCount += uint64_t(count) * 8;

    if (used > 0)
    {
        const size_t take = count < 64 - used ? count : 64 - used;
        std::memcpy(context.Buffer + used, bytes, take);
        used += take;
        bytes += take;
        count -= take;
        if (used < 64)
            return;
        Transform(context.State, context.Buffer);
    }
    for (; count >= 64; bytes += 64, count -= 64)
        Transform(context.State, bytes);
    if (count > 0)
        std::memcpy(context.Buffer, bytes, count);
}

TOruMD5Digest MD5Final(TOruMD5Context& context)
{
    const uint64_t bitCount = context.BitCount;
    uint8_t tail[72] = {0x80};
    const size_t used = size_t(bitCount / 8 % 64);
    const size_t padLength = used < 56 ? 56 - used : 120 - used;
    for (int i = 0; i < 8; ++i)
        tail[padLength + i] = uint8_t(bitCount >> (8 * i));
    MD5Update(context, tail, padLength + 8);

    TOruMD5Digest digest;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            digest[i * 4 + j] = uint8_t(context.State[i] >> (8 * j));
    // The context held key material; leave nothing of it behind.
    std::memset(context.Buffer, 0, sizeof context.Buffer);
    MD5Init(context);
    return digest;
}

TOruMD5Digest MD5Of(std::string_view bytes)
{
    TOruMD5Context context;
    MD5Init(context);
    MD5Update(context, bytes.data(), bytes.size());
    return MD5Final(context);
}
