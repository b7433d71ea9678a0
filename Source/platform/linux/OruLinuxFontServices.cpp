// Realises logical fonts: metrics, widths and font file bytes.
#include "platform/OruFontServices.h"

namespace
{
class TOruLinuxFontServices final : public TOruFontServices
{
};
}

std::unique_ptr<TOruFontServices> OruCreateLinuxFontServices()
{
    return std::make_unique<TOruLinuxFontServices>();
}
