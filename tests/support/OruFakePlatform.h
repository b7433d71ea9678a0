// A platform with a fixed clock and a fixed document identifier, for repeatable files.
#pragma once

#include <array>
#include <cstdint>

#include "platform/OruClock.h"
#include "platform/OruIds.h"
#include "platform/OruPlatform.h"

class TFakeClock final : public TOruClock
{
public:
    TOruDateTime Now() override { return FTime; }
    TOruDateTime FTime{2024, 5, 17, 13, 45, 30, 250};
};

class TFakeIds final : public TOruIds
{
public:
    std::array<uint8_t, 16> NewDocumentId() override { return FId; }
    bool RandomBytes(uint8_t* bytes, size_t count) override
    {
        for (size_t i = 0; i < count; ++i)
            bytes[i] = static_cast<uint8_t>(i * 37 + 11);
        return true;
    }
    std::array<uint8_t, 16> FId{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
};

// Fonts, code pages and bidi come from the Linux set; time and identifier are fixed.
class TFakePlatform
{
public:
    TFakePlatform();
    TOruPlatform& Platform() { return FPlatform; }

    TFakeClock Clock;
    TFakeIds Ids;

private:
    TOruPlatform FPlatform;
};
