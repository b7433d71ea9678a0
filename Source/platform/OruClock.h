// Local time of the document.
#pragma once

#include <cstdint>
#include <memory>

/// A local calendar time, as the document records it.
struct TOruDateTime
{
    int32_t Year = 0;
    int32_t Month = 0;          ///< 1 to 12
    int32_t Day = 0;            ///< 1 to 31
    int32_t Hour = 0;
    int32_t Minute = 0;
    int32_t Second = 0;
    int32_t Millisecond = 0;
};

class TOruClock
{
public:
    virtual ~TOruClock() = default;
    /// The current local date and time.
    virtual TOruDateTime Now() = 0;
};

/// The Linux implementation.
std::unique_ptr<TOruClock> OruCreateLinuxClock();
