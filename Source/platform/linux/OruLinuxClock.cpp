// Local time of the document.
#include "platform/OruClock.h"

#include <sys/time.h>

#include <ctime>

namespace
{
// Reads the system clock once and splits that instant into local calendar fields, so the
// milliseconds belong to the same second as the rest.
class TOruLinuxClock final : public TOruClock
{
public:
    TOruDateTime Now() override
    {
        timeval tv{};
        ::gettimeofday(&tv, nullptr);
        const time_t seconds = tv.tv_sec;
        tm local{};
        ::localtime_r(&seconds, &local);
        TOruDateTime t;
        // tm counts years from 1900 and months from 0.
        t.Year = local.tm_year + 1900;
        t.Month = local.tm_mon + 1;
        t.Day = local.tm_mday;
        t.Hour = local.tm_hour;
        t.Minute = local.tm_min;
        t.Second = local.tm_sec;
        t.Millisecond = static_cast<int32_t>(tv.tv_usec / 1000);
        return t;
    }
};
}

std::unique_ptr<TOruClock> OruCreateLinuxClock()
{
    return std::make_unique<TOruLinuxClock>();
}
