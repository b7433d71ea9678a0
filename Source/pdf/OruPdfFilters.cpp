// Stream filters: Flate through zlib, RunLength, ASCII85 and ASCIIHex.
#include "pdf/OruPdfFilters.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

#include "common/OruError.h"

// Encodes and decodes stream data for the PDF filters. The two Flate functions run zlib over a
// buffer that grows on demand and assign the result to out only on success, so a failure leaves
// the caller's string as it was. The RunLength, ASCII85 and hexadecimal functions return a new
// string, and their encoders append the end-of-data marker themselves. No state is kept between
// calls, so each call must be given the complete data.
bool FlateCompress(std::string_view data, int zlibLevel, std::string& out)
{
    // Deflate into an output that grows with what comes out, rather than into a buffer of
    // the input's bound: image samples compress to a fraction of their size.
    z_stream zs{};
    if (deflateInit(&zs, zlibLevel) != Z_OK)
        return false;
    std::string buffer;
    buffer.resize(std::min<size_t>(std::max<size_t>(data.size() / 8, 256), size_t(1) << 20));
    const Bytef* next = reinterpret_cast<const Bytef*>(data.data());
    size_t left = data.size();
    int rc = Z_OK;
    while (rc == Z_OK)
    {
        // zlib counts its input in a uInt, which can be narrower than size_t, so the data are
        // handed over in pieces of at most 1 GiB.
        if (zs.avail_in == 0 && left > 0)
        {
            const uInt chunk = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
            zs.next_in = const_cast<Bytef*>(next);
            zs.avail_in = chunk;
            next += chunk;
            left -= chunk;
        }
        // total_out is both the bytes produced and the next write position. A full buffer grows by
        // half, 256 to 384 to 576; next_out is set afresh afterwards because resize may move the
        // memory.
        if (zs.total_out == buffer.size())
            buffer.resize(buffer.size() + buffer.size() / 2);
        zs.next_out = reinterpret_cast<Bytef*>(&buffer[zs.total_out]);
        zs.avail_out = static_cast<uInt>(std::min<size_t>(buffer.size() - zs.total_out, 1u << 30));
        // Z_FINISH starts once the last piece is handed over, even if zlib has not read all of it,
        // and is repeated until Z_STREAM_END. Empty data start with it at once and still give a
        // valid stream.
        rc = deflate(&zs, left == 0 ? Z_FINISH : Z_NO_FLUSH);
        if (rc == Z_BUF_ERROR)
            rc = Z_OK;                                  // needs more room
    }
    const bool ok = rc == Z_STREAM_END;
    buffer.resize(zs.total_out);
    deflateEnd(&zs);
    if (ok)
        out = std::move(buffer);
    return ok;
}

bool FlateDecompress(std::string_view data, std::string& out)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return false;
    std::string result;
    // Start at four times the input and grow as needed.
    result.resize(std::max<size_t>(data.size() * 4, 1024));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    int rc = Z_OK;
    while (rc == Z_OK)
    {
        if (zs.total_out == result.size())
            result.resize(result.size() * 2);
        zs.next_out = reinterpret_cast<Bytef*>(&result[zs.total_out]);
        zs.avail_out = static_cast<uInt>(result.size() - zs.total_out);
        rc = inflate(&zs, Z_NO_FLUSH);
        // All input is used up and no end marker was seen. rc stays Z_BUF_ERROR, so the function
        // returns false.
        if (rc == Z_BUF_ERROR && zs.avail_in == 0)
            break;                                  // truncated input
        if (rc == Z_BUF_ERROR)
            rc = Z_OK;                              // needs more room
    }
    const bool ok = rc == Z_STREAM_END;
    result.resize(zs.total_out);
    inflateEnd(&zs);
    if (ok)
        out = std::move(result);
    return ok;
}

// Collects bytes either in literal or in a repeat run, never in both at once. "aaab" becomes 254
// 'a' 0 'b' 128: a run of 257 - 254 = 3, a literal of 0 + 1 byte, and the end marker.
std::string RunLengthEncodeBytes(std::string_view data)
{
    std::string out;
    if (data.empty())
        return out;
    std::string literal;
    char runByte = 0;
    size_t runLength = 0;
    const auto flushLiteral = [&]() {
        if (literal.empty())
            return;
        out += static_cast<char>(literal.size() - 1);
        out += literal;
        literal.clear();
    };
    const auto flushRun = [&]() {
        out += static_cast<char>(257 - runLength);
        out += runByte;
        runLength = 0;
    };
    for (const char b : data)
    {
        if (runLength > 0)
        {
            // Runs stop at 127 bytes, so their length byte lies between 130 and 255 and cannot be
            // mistaken for the end marker 128.
            if (b == runByte && runLength < 127)
            {
                ++runLength;
                continue;
            }
            flushRun();
            literal += b;
            continue;
        }
        if (!literal.empty() && literal.back() == b)
        {
            // The byte before it joins this one in a repeat run of two.
            literal.pop_back();
            flushLiteral();
            runByte = b;
            runLength = 2;
            continue;
        }
        literal += b;
        // 128 bytes are the longest literal the format allows; its length byte is then 127.
        if (literal.size() == 128)
            flushLiteral();
    }
    if (runLength > 0)
        flushRun();
    flushLiteral();
    out += static_cast<char>(128);
    return out;
}

std::string Ascii85EncodeBytes(std::string_view data)
{
    std::string out;
    out.reserve(data.size() * 5 / 4 + data.size() / 64 + 8);
    int column = 1;
    size_t i = 0;
    while (i < data.size())
    {
        const size_t n = std::min<size_t>(4, data.size() - i);
        uint32_t value = 0;
        for (size_t k = 0; k < 4; ++k)
            value = (value << 8) | (k < n ? static_cast<uint8_t>(data[i + k]) : 0u);
        i += n;
        // The short form 'z' stands for four zero bytes, so a shorter final group of zeros is
        // spelled out: two zero bytes give "!!!".
        if (n == 4 && value == 0)
        {
            out += 'z';
            column += 1;
        }
        else
        {
            char digits[5];
            for (int k = 4; k >= 0; --k)
            {
                digits[k] = static_cast<char>(value % 85 + 33);
                value /= 85;
            }
            // A final group of n bytes was padded with zeros and keeps n + 1 digits, which tells
            // the decoder how many bytes to return. The single byte 65 becomes "5l".
            out.append(digits, n == 4 ? 5 : n + 1);
            column += 5;
        }
        // Lines break only between groups: 16 full groups make 80 characters, while lines
        // containing 'z' may have 79 to 83.
        if (column >= 80)
        {
            out += '\n';
            column = 1;
        }
    }
    out += "~>\n";
    return out;
}

std::string Ascii85DecodeBytes(std::string_view data)
{
    std::string out;
    out.reserve(data.size() * 4 / 5 + 4);
    uint32_t group[5];
    size_t count = 0;
    const auto emit = [&](size_t bytes) {
        uint64_t value = 0;
        for (size_t k = 0; k < 5; ++k)
            value = value * 85 + group[k];
        // A group above 2^32 - 1 is not valid ASCII85; keep the low 32 bits.
        const auto v = static_cast<uint32_t>(value);
        for (size_t k = 0; k < bytes; ++k)
            out += static_cast<char>((v >> (24 - 8 * k)) & 0xFF);
    };
    for (size_t i = 0; i < data.size(); ++i)
    {
        const auto b = static_cast<uint8_t>(data[i]);
        if (b < '!')
            continue;
        if (b == '~')
            break;                                  // "~>" ends the data
        // Valid only between groups; a 'z' inside one falls through to the range check below and
        // raises the error.
        if (b == 'z' && count == 0)
        {
            out.append(4, '\0');
            continue;
        }
        if (b > 'u')
            throw TOruError("Encoding Error");
        group[count++] = b - 33u;
        if (count == 5)
        {
            emit(4);
            count = 0;
        }
    }
    // Missing digits are filled with the highest one, 84, to make up for what the encoder cut off.
    // "5l" then gives 1090685999, whose top byte is 65; filling with zeros would give 64. A single
    // leftover digit holds no whole byte and is dropped.
    if (count >= 2)
    {
        for (size_t k = count; k < 5; ++k)
            group[k] = 'u' - 33u;
        emit(count - 1);
    }
    return out;
}

std::string AsciiHexEncodeBytes(std::string_view data)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2 + data.size() / 40 + 2);
    for (size_t i = 0; i < data.size(); ++i)
    {
        const auto b = static_cast<uint8_t>(data[i]);
        out += kHex[b >> 4];
        out += kHex[b & 15];
        // After 40 bytes, or 80 digits, the line ends; data of exactly 40 bytes therefore have the
        // closing ">" on a line of its own.
        if ((i + 1) % 40 == 0)
            out += '\n';
    }
    out += ">\n";
    return out;
}
