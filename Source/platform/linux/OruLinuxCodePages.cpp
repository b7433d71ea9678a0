// Converts between Windows code pages and UTF-16.
#include "platform/OruCodePages.h"

namespace
{
class TOruLinuxCodePages final : public TOruCodePages
{
};
}

std::unique_ptr<TOruCodePages> OruCreateLinuxCodePages()
{
    return std::make_unique<TOruLinuxCodePages>();
}
