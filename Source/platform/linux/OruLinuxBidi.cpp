// Reorders right-to-left text into display order.
#include "platform/OruBidi.h"

namespace
{
class TOruLinuxBidi final : public TOruBidi
{
};
}

std::unique_ptr<TOruBidi> OruCreateLinuxBidi()
{
    return std::make_unique<TOruLinuxBidi>();
}
