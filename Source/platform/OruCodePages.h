// Converts between Windows code pages and UTF-16.
#pragma once

#include <memory>

class TOruCodePages
{
public:
    virtual ~TOruCodePages() = default;
};

/// The Linux implementation.
std::unique_ptr<TOruCodePages> OruCreateLinuxCodePages();
