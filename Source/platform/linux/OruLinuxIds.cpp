// Random bytes of document identifiers.
#include "platform/OruIds.h"

namespace
{
class TOruLinuxIds final : public TOruIds
{
};
}

std::unique_ptr<TOruIds> OruCreateLinuxIds()
{
    return std::make_unique<TOruLinuxIds>();
}
