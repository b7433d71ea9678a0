// The numbered messages (callback kind 1) an engine handle sends, collected for a test.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Quov200A.h"

struct TMessages
{
    std::vector<std::pair<int, std::string>> Items;
    static void ORUPDF_CALL Callback(void* self, int32_t kind, int32_t value, void* data)
    {
        if (kind == 1)
            static_cast<TMessages*>(self)->Items.emplace_back(value, static_cast<const char*>(data));
    }
};
