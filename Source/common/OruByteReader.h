// Bounds-checked reader over a byte range; every format the engine parses goes through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class TOruByteReader
{
public:
    TOruByteReader() = default;
    TOruByteReader(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
    explicit TOruByteReader(std::string_view bytes)
        : FData(reinterpret_cast<const uint8_t*>(bytes.data())), FSize(bytes.size()) {}

    size_t Size() const { return FSize; }
    size_t Position() const { return FPos; }
    size_t Remaining() const { return FSize - FPos; }
    bool Has(size_t n) const { return n <= Remaining(); }
    // Division, so an untrusted count cannot overflow the check.
    bool HasArray(uint64_t count, size_t elemSize) const
    {
        return elemSize == 0 || count <= Remaining() / elemSize;
    }
    const uint8_t* Data() const { return FData; }
    const uint8_t* Current() const { return FData + FPos; }

    // The little-endian reads are the players' inner loops, so they are inline.
    uint8_t U8()
    {
        Need(1);
        return FData[FPos++];
    }
    int8_t I8() { return static_cast<int8_t>(U8()); }
    uint16_t U16LE()
    {
        Need(2);
        const uint8_t* p = FData + FPos;
        FPos += 2;
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
    int16_t I16LE() { return static_cast<int16_t>(U16LE()); }
    uint32_t U32LE()
    {
        Need(4);
        const uint8_t* p = FData + FPos;
        FPos += 4;
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    int32_t I32LE() { return static_cast<int32_t>(U32LE()); }
    float F32LE();
    uint16_t U16BE();
    int16_t I16BE() { return static_cast<int16_t>(U16BE()); }
    uint32_t U32BE();
    int32_t I32BE() { return static_cast<int32_t>(U32BE()); }

    void Skip(size_t n);
    void Seek(size_t position);
    // The next n bytes as a reader of their own; this reader moves past them.
    TOruByteReader Take(size_t n);
    // Bytes [offset, offset + n) of this reader's whole range, independent of the position.
    TOruByteReader Window(size_t offset, size_t n) const;
    // From offset to the end of this reader's range.
    TOruByteReader From(size_t offset) const;
    std::string_view Bytes(size_t n);

private:
    void Need(size_t n) const
    {
        if (!Has(n))
            ThrowOverrun();
    }
    [[noreturn]] static void ThrowOverrun();

    const uint8_t* FData = nullptr;
    size_t FSize = 0;
    size_t FPos = 0;
};
