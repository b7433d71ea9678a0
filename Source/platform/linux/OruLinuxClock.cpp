// Local time of the document.
#include "platform/OruClock.h"

namespace
{
class TOruLinuxClock final : public TOruClock
{
};
}

std::unique_ptr<TOruClock> OruCreateLinuxClock()
{
    return std::make_unique<TOruLinuxClock>();
}
