// Random bytes of document identifiers.
#pragma once

#include <memory>

class TOruIds
{
public:
    virtual ~TOruIds() = default;
};

/// The Linux implementation.
std::unique_ptr<TOruIds> OruCreateLinuxIds();
