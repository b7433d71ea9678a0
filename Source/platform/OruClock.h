// Local time of the document.
#pragma once

#include <memory>

class TOruClock
{
public:
    virtual ~TOruClock() = default;
};

/// The Linux implementation.
std::unique_ptr<TOruClock> OruCreateLinuxClock();
