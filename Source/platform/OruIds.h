// Random bytes of document identifiers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

class TOruIds
{
public:
    virtual ~TOruIds() = default;
    /// A new 16-byte document identifier from the system's random source. When that
    /// source fails, 16 random capital letters "A" to "Z" stand in.
    virtual std::array<uint8_t, 16> NewDocumentId() = 0;
    /// count random bytes from the system's random source; false when it fails.
    virtual bool RandomBytes(uint8_t* bytes, size_t count) = 0;
};

/// The Linux implementation.
std::unique_ptr<TOruIds> OruCreateLinuxIds();
