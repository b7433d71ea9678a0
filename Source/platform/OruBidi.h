// Reorders right-to-left text into display order.
#pragma once

#include <memory>

class TOruBidi
{
public:
    virtual ~TOruBidi() = default;
};

/// The Linux implementation.
std::unique_ptr<TOruBidi> OruCreateLinuxBidi();
