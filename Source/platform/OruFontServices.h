// Realises logical fonts: metrics, widths and font file bytes.
#pragma once

#include <memory>

class TOruFontServices
{
public:
    virtual ~TOruFontServices() = default;
};

/// The Linux implementation.
std::unique_ptr<TOruFontServices> OruCreateLinuxFontServices();
