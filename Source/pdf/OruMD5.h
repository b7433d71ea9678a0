// MD5 message digest, used to derive the keys of the standard security handler.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

using TOruMD5Digest = std::array<uint8_t, 16>;

struct TOruMD5Context
{
    uint32_t State[4] = {};
    uint64_t BitCount = 0;
    uint8_t Buffer[64] = {};
};

void MD5Init(TOruMD5Context& context);
void MD5Update(TOruMD5Context& context, const void* data, size_t count);
TOruMD5Digest MD5Final(TOruMD5Context& context);

// The digest of one block of bytes.
TOruMD5Digest MD5Of(std::string_view bytes);
